// Chime: the game's event-based audio engine. Include this one header.
//
// Two layers, as in most event-based engines:
//   System       (System.h) the low-level system: output drivers, speaker
//                mode, the device buffer, the software format, the mixer.
//   EventSystem  (EventSystem.h) events on top of it: loads a sound project
//                file (docs/sound-project-format.md), hands out event
//                instances by path, their parameters, a per-frame update.
//
// Typical start-up:
//   chime::EventSystem* es = nullptr;  chime::EventSystem_Create(&es);
//   chime::System* sys = nullptr;      es->getSystemObject(&sys);
//   es->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL);
//   es->load("Gemmolia.fev", nullptr, nullptr);
//   chime::Event* music = nullptr;     es->getEvent("Gemmolia/Music/Music_Ingame", chime::EVENT_DEFAULT, &music);
//   music->start();
//   ... every frame: es->update();   ... at exit: es->release();
//
// Every call returns a Result (Result.h); errorString gives a one-sentence text
// for each code and "Unknown error." for codes outside the table. Mixing runs
// on the output device's thread (SDL's audio thread); every call here comes
// from the game's one thread and never waits for the mixer. Tests replace the
// device and the reported version through the seam in Device.h, and render
// without any device through System::renderOffline (OUTPUTTYPE_OFFLINE).
//
// Fixed and stored-only arguments. The calls keep the shape the game's sound
// system was written against, so a few arguments have one accepted value or
// are kept without effect. All of them are listed here and nowhere else:
//   must be 0 or null (anything else: ERR_INVALID_PARAM)
//     EventSystem::init      flags (INIT_NORMAL), extraDriverData, eventFlags (EVENT_INIT_NORMAL)
//     EventSystem::load      info
//     EventSystem::getEvent  mode (EVENT_DEFAULT)
//   checked, stored and read back by their getter, but used by nothing
//     System::setDSPBufferSize   numBuffers: SDL keeps its own buffers
//     System::setSoftwareFormat  format: the mixer works in float, SDL converts
//                                maxInputChannels: a layer is mono or stereo
//   optional outs that the game passes as null
//     System::getDriverCaps  minFrequency, maxFrequency (SDL: 8000..192000)
//     System::getDriverInfo  guid (a hash of the driver's name)
#pragma once
#include "platform/chime/Types.h"
#include "platform/chime/Result.h"
#include "platform/chime/System.h"
#include "platform/chime/EventSystem.h"
