// SoundSystem: engine start-up, the music parameters per frame, one-shots.
#include "audio/SoundSystem.h"

#include "platform/chime/Device.h"
#include "platform/kiln/core/Console.h"
#include "platform/kiln/core/StartupTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <system_error>

#include "platform/kiln/core/FailureNotice.h"

void checkResult(chime::Result result, const std::string& notice) {
    if (result == chime::OK) return;
    std::ostream& out = kiln::console();
    out << "Chime error! (" << static_cast<int>(result) << ") " << chime::errorString(result) << '\n';
    out.flush();
    kiln::tellFailure(notice.empty() ? audio::startupNotice({result, audio::StartStep::Output, {}, {}}) : notice);
    // The ordinary exit path: static objects are destroyed, so the sound
    // system still releases the engine on the way out.
    std::exit(-1);
}

SoundSystem::~SoundSystem() {
    // A start-up still running (the program ended before it was waited for)
    // is let finish first.
    if (starter_.joinable()) starter_.join();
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
    beginInit();
    finishInit();
}

void SoundSystem::beginInit() {
    if (begun_) return;
    begun_ = true;
    if (!chime::startsOnAnotherThread()) return; // done at once by finishInit()
    try {
        starter_ = std::thread([this] {
            outcome_ = startEngine();
            chime::releaseThreadState();
            finished_.store(true, std::memory_order_release);
        });
        onThread_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: finishInit() does the work itself.
    }
}

void SoundSystem::finishInit() {
    if (begun_ && onThread_) {
        if (starter_.joinable()) starter_.join(); // else awaitStart() already did
    } else {
        outcome_ = startEngine();
    }
    begun_ = onThread_ = false;
    ready_ = true;
    if (outcome_.tooOld) {
        // Too old: say so on standard output and run on without sound.
        char line[128];
        std::snprintf(line, sizeof line,
                      "Error!  You are using an old version of Chime %08x.  This program requires %08x\n",
                      outcome_.version, kRequiredVersion);
        std::cout << line << std::flush;
        return;
    }
    if (outcome_.failure.result != chime::OK)
        checkResult(outcome_.failure.result, audio::startupNotice(outcome_.failure));
}

bool SoundSystem::startFinished() const { return !(begun_ && onThread_) || finished_.load(std::memory_order_acquire); }

void SoundSystem::awaitStart() {
    if (starter_.joinable()) starter_.join();
}

SoundSystem::Outcome SoundSystem::startEngine() {
    Outcome out;
    audio::StartStep step = audio::StartStep::Engine;
    // Each call as the start-up makes it; the first one that fails ends it.
    const auto failed = [&out, &step](chime::Result r) {
        out.failure.result = r;
        out.failure.step = step;
        return r != chime::OK;
    };
    if (failed(chime::EventSystem_Create(&eventSystem))) return out;
    kiln::startupMark("sound engine made (audio subsystem started)");
    if (failed(eventSystem->getSystemObject(&system))) return out;

    unsigned version = 0;
    if (failed(system->getVersion(&version))) return out;
    if (version < kRequiredVersion) {
        out.tooOld = true;
        out.version = version;
        return out;
    }

    step = audio::StartStep::Output;
    int numDrivers = 0;
    if (failed(system->getNumDrivers(&numDrivers))) return out;
    if (numDrivers == 0) {
        // No output device: play into nothing.
        if (failed(system->setOutput(chime::OUTPUTTYPE_NOSOUND))) return out;
    } else {
        unsigned caps = chime::CAPS_NONE;
        chime::SpeakerMode speakerMode = chime::SPEAKERMODE_STEREO;
        if (failed(system->getDriverCaps(0, &caps, nullptr, nullptr, &speakerMode))) return out;
        // Follow the speaker set-up the user chose for the device.
        if (failed(system->setSpeakerMode(speakerMode))) return out;

        if (caps & chime::CAPS_HARDWARE_EMULATED) {
            // Emulated output needs a longer device buffer.
            if (failed(system->setDSPBufferSize(1024, 10))) return out;
        }

        char name[256] = {};
        if (failed(system->getDriverInfo(0, name, 256, nullptr))) return out;
        if (std::strstr(name, "SigmaTel")) {
            // SigmaTel drivers get a 48 kHz floating-point mix.
            if (failed(
                    system->setSoftwareFormat(48000, chime::SOUND_FORMAT_PCMFLOAT, 0, 0, chime::DSP_RESAMPLER_LINEAR)))
                return out;
        }
    }

    chime::Result result = eventSystem->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL);
    if (result == chime::ERR_OUTPUT_CREATEBUFFER) {
        // The device cannot take that speaker mode: fall back to stereo.
        if (failed(system->setSpeakerMode(chime::SPEAKERMODE_STEREO))) return out;
        result = eventSystem->init(100, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL);
    }
    if (failed(result)) return out;
    kiln::startupMark("sound engine initialised (device open)");

    step = audio::StartStep::Project;
    if (failed(loadProject(out))) return out;
    step = audio::StartStep::Music;
    if (failed(eventSystem->getEvent("Gemmolia/Music/Music_Ingame", chime::EVENT_DEFAULT, &music))) return out;
    if (failed(music->getParameter("Density", &densityParam))) return out;
    if (failed(music->getParameter("Time", &timeParam))) return out;
    if (failed(music->getParameter("Start", &startParam))) return out;
    kiln::startupMark("sound project loaded, music event fetched");
    return out;
}

namespace {

// A folder as the player reads it: in UTF-8, ending in its separator.
std::string shown(const std::filesystem::path& folder) {
    const std::u8string text = (folder / "").u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace

chime::Result SoundSystem::loadProject(Outcome& out) {
    // The bare name first: the project is found in the working directory,
    // as it always was.
    chime::Result r = eventSystem->load(kProjectFile, nullptr, nullptr);
    std::error_code error;
    const std::filesystem::path workingDir = std::filesystem::current_path(error);
    const std::string here = error ? std::string("./") : shown(workingDir);
    out.failure.projectFile = here + kProjectFile;
    out.failure.searched = {here};
    for (const std::string& folder : projectFolders) {
        if (r != chime::ERR_FILE_NOTFOUND) break;
        // The program's own folder is often the working directory too.
        const std::vector<std::string>& searched = out.failure.searched;
        if (std::find(searched.begin(), searched.end(), folder) != searched.end()) continue;
        out.failure.projectFile = folder + kProjectFile;
        out.failure.searched.push_back(folder);
        r = eventSystem->load(out.failure.projectFile.c_str(), nullptr, nullptr);
    }
    if (r == chime::ERR_FILE_NOTFOUND) out.failure.projectFile.clear();
    return r;
}

void SoundSystem::update(float dt) {
    // Until finishInit() the start-up may still be writing the handles.
    const bool engine = ready_;
    if (engine && eventSystem) eventSystem->update();

    float direction = -1.0f;
    if (playing) {
        playTime = playTime + dt;
        // "Time" runs from 0 to 1 over the first two minutes of a round.
        float timeValue = static_cast<float>(static_cast<double>(playTime) / 120.0);
        timeValue = std::clamp(timeValue, 0.0f, 1.0f);
        if (engine && timeParam) timeParam->setValue(timeValue);
        direction = 1.0f;
    }

    // "Start" rises toward 1 during a round and falls back toward 0 on the
    // title screen, one unit per second.
    float level = startLevel + direction * dt;
    startLevel = std::clamp(level, 0.0f, 1.0f);
    if (engine && startParam) startParam->setValue(startLevel);
}

void SoundSystem::playOneShot(const char* path) {
    // A fresh instance every time; when the engine gives none, nothing plays.
    chime::Event* event = nullptr;
    if (ready_ && eventSystem) eventSystem->getEvent(path, chime::EVENT_DEFAULT, &event);
    if (event) event->start();
}
