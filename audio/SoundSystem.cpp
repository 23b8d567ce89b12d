// SoundSystem: engine start-up, the music parameters per frame, one-shots.
#include "audio/SoundSystem.h"

#include "platform/kiln/core/Console.h"
#include "platform/kiln/core/StartupTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

void checkResult(chime::Result result) {
    if (result == chime::OK) return;
    std::ostream& out = kiln::console();
    out << "Chime error! (" << static_cast<int>(result) << ") " << chime::errorString(result) << '\n';
    out.flush();
    // The ordinary exit path: static objects are destroyed, so the sound
    // system still releases the engine on the way out.
    std::exit(-1);
}

SoundSystem::~SoundSystem() {
    // Releasing the event system ends the low-level system, the loaded project
    // and every event instance made under it; nothing is stopped one by one.
    if (eventSystem) eventSystem->release();
    kiln::startupMark("sound engine released");
}

SoundSystem& SoundSystem::instance() {
    // Made on the first call; its destructor runs in the static clean-up at
    // process exit.
    static SoundSystem soundSystem;
    return soundSystem;
}

void SoundSystem::init() {
    checkResult(chime::EventSystem_Create(&eventSystem));
    kiln::startupMark("sound engine made (audio subsystem started)");
    checkResult(eventSystem->getSystemObject(&system));

    unsigned version = 0;
    checkResult(system->getVersion(&version));
    if (version < kRequiredVersion) {
        // Too old: say so and run on without sound.
        std::printf("Error!  You are using an old version of Chime %08x.  This program requires %08x\n", version,
                    kRequiredVersion);
        return;
    }

    int numDrivers = 0;
    checkResult(system->getNumDrivers(&numDrivers));
    if (numDrivers == 0) {
        // No output device: play into nothing.
        checkResult(system->setOutput(chime::OUTPUTTYPE_NOSOUND));
    } else {
        unsigned caps = chime::CAPS_NONE;
        chime::SpeakerMode speakerMode = chime::SPEAKERMODE_STEREO;
        checkResult(system->getDriverCaps(0, &caps, nullptr, nullptr, &speakerMode));
        // Follow the speaker set-up the user chose for the device.
        checkResult(system->setSpeakerMode(speakerMode));

        if (caps & chime::CAPS_HARDWARE_EMULATED) {
            // Emulated output needs a longer device buffer.
            checkResult(system->setDSPBufferSize(1024, 10));
        }

        char name[256] = {};
        checkResult(system->getDriverInfo(0, name, 256, nullptr));
        if (std::strstr(name, "SigmaTel")) {
            // SigmaTel drivers get a 48 kHz floating-point mix.
            checkResult(
                system->setSoftwareFormat(48000, chime::SOUND_FORMAT_PCMFLOAT, 0, 0, chime::DSP_RESAMPLER_LINEAR));
        }
    }

    chime::Result result = eventSystem->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL);
    if (result == chime::ERR_OUTPUT_CREATEBUFFER) {
        // The device cannot take that speaker mode: fall back to stereo.
        checkResult(system->setSpeakerMode(chime::SPEAKERMODE_STEREO));
        result = eventSystem->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL);
    }
    checkResult(result);
    kiln::startupMark("sound engine initialised (device open)");

    // The bare name: the project is found in the working directory.
    checkResult(eventSystem->load("Gemmolia.fev", nullptr, nullptr));
    checkResult(eventSystem->getEvent("Gemmolia/Music/Music_Ingame", chime::EVENT_DEFAULT, &music));
    checkResult(music->getParameter("Density", &densityParam));
    checkResult(music->getParameter("Time", &timeParam));
    checkResult(music->getParameter("Start", &startParam));
    kiln::startupMark("sound project loaded, music event fetched");
}

void SoundSystem::update(float dt) {
    if (eventSystem) eventSystem->update();

    float direction = -1.0f;
    if (playing) {
        playTime = playTime + dt;
        // "Time" runs from 0 to 1 over the first two minutes of a round.
        float timeValue = static_cast<float>(static_cast<double>(playTime) / 120.0);
        timeValue = std::clamp(timeValue, 0.0f, 1.0f);
        if (timeParam) timeParam->setValue(timeValue);
        direction = 1.0f;
    }

    // "Start" rises toward 1 during a round and falls back toward 0 on the
    // title screen, one unit per second.
    float level = startLevel + direction * dt;
    startLevel = std::clamp(level, 0.0f, 1.0f);
    if (startParam) startParam->setValue(startLevel);
}

void SoundSystem::playOneShot(const char* path) {
    // A fresh instance every time; when the engine gives none, nothing plays.
    chime::Event* event = nullptr;
    if (eventSystem) eventSystem->getEvent(path, chime::EVENT_DEFAULT, &event);
    if (event) event->start();
}
