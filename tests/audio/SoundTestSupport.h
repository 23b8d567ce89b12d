// Shared pieces of the sound-system suites: a recording fake output device,
// a small "Gemmolia.fev" written into a private working directory, and a
// fixture that installs both and puts the engine's test seams back afterwards.
#pragma once

#include "audio/SoundSystem.h"
#include "platform/chime/Chime.h"
#include "platform/chime/Device.h"
#include "platform/chime/project/ProjectData.h"
#include "platform/chime/project/ProjectWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace soundtest {

// What the fake device was asked and how it answered. Shared between the test
// and the device the engine owns.
struct DeviceLog {
    std::vector<chime::DriverInfo> drivers;  // what the device reports
    std::vector<chime::Result> openResults;  // answers to open(), in order; OK after the last
    std::vector<chime::DeviceFormat> opened; // the wanted format of every open() call
    std::vector<int> openedDriver;           // the driver of every open() call
    int closes = 0;                          // close() calls while open
    bool isOpen = false;
    chime::MixFunction mix = nullptr;
    void* mixUser = nullptr;
    int channels = 2;

    // Runs one device block on the calling thread, as the device's own
    // thread would; the engine works through its queued commands here.
    void mixBlock(int frames = 256) {
        ASSERT_TRUE(isOpen) << "the device was never opened";
        std::vector<float> out(static_cast<std::size_t>(frames) * channels);
        mix(mixUser, out.data(), frames, channels);
    }
};

class FakeDevice : public chime::Device {
public:
    explicit FakeDevice(std::shared_ptr<DeviceLog> log) : log_(std::move(log)) {}
    ~FakeDevice() override { close(); }

    int driverCount() override { return static_cast<int>(log_->drivers.size()); }

    chime::Result driverInfo(int id, chime::DriverInfo* info) override {
        if (id < 0 || id >= driverCount()) return chime::ERR_OUTPUT_NODRIVERS;
        *info = log_->drivers[static_cast<std::size_t>(id)];
        return chime::OK;
    }

    chime::Result open(int driver, const chime::DeviceFormat& wanted, chime::MixFunction mix, void* user,
                       chime::DeviceFormat* obtained) override {
        std::size_t call = log_->opened.size();
        log_->opened.push_back(wanted);
        log_->openedDriver.push_back(driver);
        chime::Result result = call < log_->openResults.size() ? log_->openResults[call] : chime::OK;
        if (result != chime::OK) return result;
        *obtained = wanted;
        log_->isOpen = true;
        log_->mix = mix;
        log_->mixUser = user;
        log_->channels = wanted.channels;
        return chime::OK;
    }

    void close() override {
        if (!log_->isOpen) return;
        log_->isOpen = false;
        ++log_->closes;
    }

private:
    std::shared_ptr<DeviceLog> log_;
};

inline chime::DriverInfo driver(const char* name, unsigned caps = chime::CAPS_NONE,
                                chime::SpeakerMode mode = chime::SPEAKERMODE_STEREO) {
    chime::DriverInfo info;
    info.name = name;
    info.caps = caps;
    info.speakerMode = mode;
    return info;
}

// The event paths the game plays.
inline constexpr const char* kMusicPath = "Gemmolia/Music/Music_Ingame";
inline const std::vector<std::string>& oneShotPaths() {
    static const std::vector<std::string> paths = {
        "Gemmolia/OneShot/Start_Game", "Gemmolia/OneShot/Slip_Cellule", "Gemmolia/OneShot/Vanish",
        "Gemmolia/OneShot/Destroy",    "Gemmolia/OneShot/Hit_Spread",   "Gemmolia/OneShot/Hit_Cellule",
        "Gemmolia/OneShot/DeathGrow",
    };
    return paths;
}

// A sound project shaped like the game's: the looping music with "Density",
// "Time" and "Start", and the seven one-shots, each a second of a quiet tone
// so that a started one-shot is still sounding a few blocks later.
inline chime::ProjectData gameProject() {
    chime::ProjectLayer tone;
    tone.channels = 1;
    tone.sampleRate = 48000;
    tone.samples.resize(48000);
    for (std::size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = static_cast<std::int16_t>((i % 100) < 50 ? 1000 : -1000);

    chime::ProjectData project;
    chime::ProjectEvent music;
    music.path = kMusicPath;
    music.looping = true;
    music.parameters = {{"Density", 0.0f, 10.0f, 0.0f}, {"Time", 0.0f, 1.0f, 0.0f}, {"Start", 0.0f, 1.0f, 0.0f}};
    music.layers = {tone};
    project.events.push_back(music);
    for (const std::string& path : oneShotPaths()) {
        chime::ProjectEvent shot;
        shot.path = path;
        shot.layers = {tone};
        project.events.push_back(shot);
    }
    return project;
}

inline void writeProject(const chime::ProjectData& project, const char* file = "Gemmolia.fev") {
    ASSERT_EQ(chime::writeProjectFile(project, file), chime::OK) << "could not write " << file;
}

// Each test runs in a fresh temporary working directory holding the game's
// project, with a fake device of one plain stereo driver. Tests change the
// log before they start the sound system.
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        previousDir_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "soundsys-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        writeProject(gameProject());

        log = std::make_shared<DeviceLog>();
        log->drivers = {driver("Speakers (High Definition Audio)")};
        std::shared_ptr<DeviceLog> shared = log;
        chime::setDeviceFactoryForTesting([shared] { return std::make_unique<FakeDevice>(shared); });
        chime::setVersionForTesting(std::nullopt);
    }

    void TearDown() override {
        chime::setDeviceFactoryForTesting({});
        chime::setVersionForTesting(std::nullopt);
        std::filesystem::current_path(previousDir_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::shared_ptr<DeviceLog> log;

private:
    std::filesystem::path previousDir_;
    std::filesystem::path dir_;
};

// A regular expression that matches `text` literally.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// The line the start-up check writes for a failing code.
inline std::string errorLine(chime::Result code) {
    return "Chime error! \\(" + std::to_string(static_cast<int>(code)) + "\\) " + literal(chime::errorString(code)) +
           "\n";
}

// Death-test children report what the device saw once the static clean-up
// (and with it the sound system's release) has run.
inline std::shared_ptr<DeviceLog> g_exitLog;

inline void reportDeviceAtExit() {
    std::cerr << "opens=" << g_exitLog->opened.size() << " closes=" << g_exitLog->closes << std::endl;
}

// Starts the process-wide sound system, which a failure ends the process
// from. The report is registered before the first SoundSystem::instance()
// (when there was none yet), so it runs after the instance has been destroyed.
inline void startProcessWideSoundSystem(const std::shared_ptr<DeviceLog>& log,
                                        const std::vector<std::string>& projectFolders = {}) {
    g_exitLog = log;
    std::atexit(reportDeviceAtExit);
    SoundSystem::instance().projectFolders = projectFolders;
    SoundSystem::instance().init();
}

inline float valueOf(chime::EventParameter* parameter) {
    float value = -12345.0f;
    EXPECT_EQ(parameter->getValue(&value), chime::OK);
    return value;
}

} // namespace soundtest
