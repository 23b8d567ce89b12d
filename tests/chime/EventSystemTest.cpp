// EventSystemTest: the event layer's calls on the offline output and on a
// fake device — the set-up sequence and its errors, the device seam, project
// loading by file name, fresh instances per fetch, unknown paths and
// parameters, and handles that are taken back once an instance has ended.
#include <SDL2/SDL_log.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <utility>
#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/chime/FakeDevice.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

using testing::FakeDeviceScope;
using testing::gameLikeProject;
using testing::kMusicPath;
using testing::kOneShotPaths;
using testing::OfflineEngine;

// An event system made, its settings left to the test and init not yet called.
struct Created : testing::TestEngine {
    // The last setting, false, holds back init, so driver queries and set-up calls can run first.
    // A test must call es->init itself before load or getEvent, which return ERR_UNINITIALIZED
    // until then.
    Created() : TestEngine(testing::EngineSetup{OUTPUTTYPE_AUTODETECT, 100, false}) {}
};

// Lists two made-up drivers and reads them back through the system's query calls, which work
// before init. The fake is declared ahead of the engine, so it is destroyed after it and its
// script is there for as long as the engine is.
TEST(DeviceSeam, FakeDriversAreReportedAsGiven) {
    FakeDeviceScope fake;
    DriverInfo sigma;
    sigma.name = "SigmaTel High Definition Audio";
    sigma.caps = CAPS_HARDWARE_EMULATED;
    sigma.speakerMode = SPEAKERMODE_5POINT1;
    sigma.minFrequency = 22050;
    sigma.maxFrequency = 96000;
    // The position in this list is the driver index: sigma is 0 and "Second" is 1. Index 2 is
    // therefore the first one past the end, and the checks below use it and -1 as the two bad
    // ends.
    fake.script->drivers = {sigma, DriverInfo{"Second"}};
    Created c;

    int n = -1;
    ASSERT_EQ(c.sys->getNumDrivers(&n), OK);
    EXPECT_EQ(n, 2);
    unsigned caps = 0;
    SpeakerMode mode = SPEAKERMODE_RAW;
    EXPECT_EQ(c.sys->getDriverCaps(0, &caps, nullptr, nullptr, &mode), OK);
    EXPECT_EQ(caps, unsigned(CAPS_HARDWARE_EMULATED));
    EXPECT_EQ(mode, SPEAKERMODE_5POINT1);
    int lo = 0, hi = 0;
    EXPECT_EQ(c.sys->getDriverCaps(0, nullptr, &lo, &hi, nullptr), OK);
    EXPECT_EQ(lo, 22050);
    EXPECT_EQ(hi, 96000);

    char name[256];
    // With no zero byte left in the buffer, the string comparison below can only pass if
    // getDriverInfo writes the terminator itself.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(c.sys->getDriverInfo(0, name, 256, nullptr), OK);
    EXPECT_STREQ(name, "SigmaTel High Definition Audio");
    // Five bytes hold four characters and the terminator, so the long name comes back as "Sigm".
    char shortName[5];
    EXPECT_EQ(c.sys->getDriverInfo(0, shortName, 5, nullptr), OK);
    EXPECT_STREQ(shortName, "Sigm") << "cut and terminated";
    // A size of zero has no room even for the terminator, so it is an argument error and not an
    // empty name.
    EXPECT_EQ(c.sys->getDriverInfo(0, name, 0, nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(c.sys->getDriverInfo(2, name, 256, nullptr), ERR_OUTPUT_NODRIVERS);
    EXPECT_EQ(c.sys->getDriverCaps(-1, &caps, nullptr, nullptr, nullptr), ERR_OUTPUT_NODRIVERS);
}

// The faked number, 0x00043100, lies below the floor asked of the real one, 0x00043207, so the two
// readings cannot be mistaken for each other.
TEST(DeviceSeam, VersionCanBeFaked) {
    FakeDeviceScope fake;
    Created c;
    unsigned v = 0;
    ASSERT_EQ(c.sys->getVersion(&v), OK);
    EXPECT_EQ(v, kVersion);
    EXPECT_GE(v, 0x00043207u);
    // The override is set by a free function and not on this engine, so it has to be taken back
    // with nullopt before the test ends. The checks in between are EXPECTs, which carry on after a
    // failure, so the reset is still reached.
    setVersionForTesting(0x00043100u);
    EXPECT_EQ(c.sys->getVersion(&v), OK);
    EXPECT_EQ(v, 0x00043100u);
    setVersionForTesting(std::nullopt);
    EXPECT_EQ(c.sys->getVersion(&v), OK);
    EXPECT_EQ(v, kVersion);
}

// The first init fails in the device and must leave the system as if init had not been called:
// update is refused as uninitialised, set-up calls are accepted, and a second init may succeed
// with other settings.
TEST(DeviceSeam, BufferFailureLeavesInitRetryableInStereo) {
    FakeDeviceScope fake;
    fake.script->drivers = {DriverInfo{"Surround card"}};
    // One entry answers one open. The first init takes the error; the second finds the list used
    // up and succeeds.
    fake.script->openResults = {ERR_OUTPUT_CREATEBUFFER};
    Created c;
    ASSERT_EQ(c.sys->setSpeakerMode(SPEAKERMODE_5POINT1), OK);
    EXPECT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), ERR_OUTPUT_CREATEBUFFER);
    EXPECT_EQ(c.es->update(), ERR_UNINITIALIZED) << "a failed init leaves the system uninitialised";
    // Had the failed init left the system marked as initialised, this call would return
    // ERR_INITIALIZED.
    ASSERT_EQ(c.sys->setSpeakerMode(SPEAKERMODE_STEREO), OK) << "set-up is still allowed";
    EXPECT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    // The failed open is recorded as well, so there are two entries: 6 channels for 5.1, then 2
    // for stereo. The ASSERT guards the indexing that follows.
    ASSERT_EQ(fake.script->opened.size(), 2u);
    EXPECT_EQ(fake.script->opened[0].channels, 6);
    EXPECT_EQ(fake.script->opened[1].channels, 2);
    EXPECT_EQ(c.es->update(), OK);
}

// Follows the settings from the set-up calls through init to the request the device receives, then
// reads back the format it granted.
TEST(DeviceSeam, SetupReachesTheDevice) {
    FakeDeviceScope fake;
    fake.script->drivers = {DriverInfo{"Card"}};
    Created c;
    ASSERT_EQ(c.sys->setDSPBufferSize(1024, 10), OK);
    // The zero for channels leaves the count to the speaker mode, which is why the device is asked
    // for 2 channels although no call here names that number.
    ASSERT_EQ(c.sys->setSoftwareFormat(44100, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), OK);
    ASSERT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    ASSERT_EQ(fake.script->opened.size(), 1u);
    EXPECT_EQ(fake.script->opened[0].bufferFrames, 1024);
    EXPECT_EQ(fake.script->opened[0].sampleRate, 44100);
    EXPECT_EQ(fake.script->opened[0].channels, 2);
    int rate = 0, channels = 0, frames = 0;
    // The fake grants what it was asked for, so the obtained rate and frames equal the request. A
    // real device may differ, which is why DeviceTest accepts a range of frames.
    EXPECT_EQ(c.sys->getObtainedFormat(&rate, &channels, &frames), OK);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(frames, 1024);
}

using SoftwareFormat = std::tuple<int, SoundFormat, int, int, Resampler>;

// Each field starts at a value that no test here expects, so an out parameter the call fails to
// write shows up as a mismatch.
SoftwareFormat softwareFormatOf(System* sys) {
    SoftwareFormat f{-1, SOUND_FORMAT_NONE, -1, -1, DSP_RESAMPLER_MAX};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a function returning void.
    EXPECT_EQ(
        sys->getSoftwareFormat(&std::get<0>(f), &std::get<1>(f), &std::get<2>(f), &std::get<3>(f), &std::get<4>(f)),
        OK);
    return f;
}

// Starts from 0 frames and a count of -1, which no test expects, so a value left unwritten is
// noticed here too.
std::pair<unsigned, int> bufferSizeOf(System* sys) {
    std::pair<unsigned, int> b{0u, -1};
    EXPECT_EQ(sys->getDSPBufferSize(&b.first, &b.second), OK);
    return b;
}

// Takes the stored settings through their whole life: defaults, an accepted change, a refused one,
// a change that includes zeros, and a late call after init. The same two helpers read everything
// back after each step, so a setting that moved when it should not have is caught.
TEST(EventSystemSetup, BufferAndFormatReadBackWhatWasStored) {
    FakeDeviceScope fake;
    fake.script->drivers = {DriverInfo{"Card"}};
    Created c;

    // The defaults: 4 x 512 frames, 48 kHz float, channels from the speaker
    // mode, mono or stereo layers, linear.
    EXPECT_EQ(softwareFormatOf(c.sys), SoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 2, DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(bufferSizeOf(c.sys), std::make_pair(512u, 4));

    ASSERT_EQ(c.sys->setDSPBufferSize(2048, 3), OK);
    // All five values differ from the defaults read above, so a field that was not stored cannot
    // pass by chance.
    ASSERT_EQ(c.sys->setSoftwareFormat(22050, SOUND_FORMAT_PCM16, 6, 1, DSP_RESAMPLER_NOINTERP), OK);
    EXPECT_EQ(softwareFormatOf(c.sys), SoftwareFormat(22050, SOUND_FORMAT_PCM16, 6, 1, DSP_RESAMPLER_NOINTERP));
    EXPECT_EQ(bufferSizeOf(c.sys), std::make_pair(2048u, 3));

    // Null outs are skipped one by one.
    EXPECT_EQ(c.sys->getSoftwareFormat(nullptr, nullptr, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(c.sys->getDSPBufferSize(nullptr, nullptr), OK);
    int inputs = -1;
    // With the other four outs null, the one given must still receive its own field, the fourth,
    // which is 1.
    EXPECT_EQ(c.sys->getSoftwareFormat(nullptr, nullptr, nullptr, &inputs, nullptr), OK);
    EXPECT_EQ(inputs, 1);
    int count = -1;
    EXPECT_EQ(c.sys->getDSPBufferSize(nullptr, &count), OK);
    EXPECT_EQ(count, 3);

    // A refused call stores nothing, not even its valid arguments.
    EXPECT_EQ(c.sys->setDSPBufferSize(1024, 33), ERR_INVALID_PARAM);
    // Only the 9 is out of range. If fields were stored while being checked, the rate of 48000
    // would already have replaced the 22050 read back next.
    EXPECT_EQ(c.sys->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 9, DSP_RESAMPLER_LINEAR), ERR_INVALID_PARAM);
    EXPECT_EQ(softwareFormatOf(c.sys), SoftwareFormat(22050, SOUND_FORMAT_PCM16, 6, 1, DSP_RESAMPLER_NOINTERP));
    EXPECT_EQ(bufferSizeOf(c.sys), std::make_pair(2048u, 3));

    // The last accepted call wins, zeros included.
    ASSERT_EQ(c.sys->setDSPBufferSize(1024, 10), OK);
    // This differs from the defaults only in the fourth value, 0 in place of 2, so the read-back
    // shows that a zero is kept as given and not turned into the default.
    ASSERT_EQ(c.sys->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), OK);
    EXPECT_EQ(softwareFormatOf(c.sys), SoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(bufferSizeOf(c.sys), std::make_pair(1024u, 10));

    // After init the settings still read back, and a late call changes none.
    ASSERT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    EXPECT_EQ(c.sys->setDSPBufferSize(4096, 2), ERR_INITIALIZED);
    EXPECT_EQ(c.sys->setSoftwareFormat(96000, SOUND_FORMAT_PCM24, 2, 2, DSP_RESAMPLER_NOINTERP), ERR_INITIALIZED);
    EXPECT_EQ(softwareFormatOf(c.sys), SoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(bufferSizeOf(c.sys), std::make_pair(1024u, 10));
}

// With an empty driver list the count is 0 and even index 0 is an error, yet choosing the no-sound
// output before init gives a system that loads, starts and updates as usual.
TEST(DeviceSeam, NoDriversPlaysOnTheNoSoundOutput) {
    FakeDeviceScope fake; // no drivers at all
    Created c;
    int n = -1;
    ASSERT_EQ(c.sys->getNumDrivers(&n), OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c.sys->getDriverCaps(0, nullptr, nullptr, nullptr, nullptr), ERR_OUTPUT_NODRIVERS);
    ASSERT_EQ(c.sys->setOutput(OUTPUTTYPE_NOSOUND), OK);
    ASSERT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    EXPECT_TRUE(fake.script->opened.empty()) << "the fake is not opened for no sound";
    const std::vector<std::uint8_t> bytes = testing::bytesOf(gameLikeProject());
    ASSERT_EQ(c.es->loadMemory(bytes.data(), bytes.size(), nullptr), OK);
    Event* music = nullptr;
    ASSERT_EQ(c.es->getEvent(kMusicPath, EVENT_DEFAULT, &music), OK);
    EXPECT_EQ(music->start(), OK);
    EXPECT_EQ(c.es->update(), OK);
    // Eight stereo frames take 16 floats, so the buffer fits the request and the refusal can only
    // come from the kind of output.
    float out[16];
    EXPECT_EQ(c.sys->renderOffline(out, 8), ERR_INVALID_CALL) << "a thread mixes here";
}

// Runs in three stages: calls that need init, made before it; bad arguments, also before it; and
// set-up calls made too late. Each stage has its own error code, so the order of the stages must
// stay as it is.
TEST(EventSystemSetup, ArgumentsAndOrderAreChecked) {
    FakeDeviceScope fake;
    fake.script->drivers = {DriverInfo{"Card"}};
    Created c;
    EXPECT_EQ(c.es->update(), ERR_UNINITIALIZED);
    EXPECT_EQ(c.es->load("Gemmolia.fev", nullptr, nullptr), ERR_UNINITIALIZED);
    // An address that is not null and is never followed. It shows that getEvent clears the out
    // pointer even when it refuses the call.
    Event* e = reinterpret_cast<Event*>(1);
    EXPECT_EQ(c.es->getEvent(kMusicPath, EVENT_DEFAULT, &e), ERR_UNINITIALIZED);
    EXPECT_EQ(e, nullptr);
    float buf[4];
    EXPECT_EQ(c.sys->renderOffline(buf, 2), ERR_UNINITIALIZED);

    // The calls run in order while the array is being filled, so all of them are over before the
    // first result is compared. The array's own address serves merely as a driver-data pointer
    // that is not null.
    struct Bad {
        const char* what;
        Result r;
    } bad[] = {
        {"speaker mode 7", c.sys->setSpeakerMode(SpeakerMode(7))},
        {"speaker mode -1", c.sys->setSpeakerMode(SpeakerMode(-1))},
        {"output unknown", c.sys->setOutput(OUTPUTTYPE_UNKNOWN)},
        {"output 9", c.sys->setOutput(OutputType(9))},
        {"buffer 32", c.sys->setDSPBufferSize(32, 4)},
        {"buffer count 1", c.sys->setDSPBufferSize(512, 1)},
        {"rate 1000", c.sys->setSoftwareFormat(1000, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR)},
        {"format none", c.sys->setSoftwareFormat(48000, SOUND_FORMAT_NONE, 0, 0, DSP_RESAMPLER_LINEAR)},
        {"9 channels", c.sys->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 9, 0, DSP_RESAMPLER_LINEAR)},
        {"resampler 5", c.sys->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 0, Resampler(5))},
        {"0 channels", c.es->init(0, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL)},
        {"1025 channels", c.es->init(1025, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL)},
        {"init flags", c.es->init(100, 1, nullptr, EVENT_INIT_NORMAL)},
        {"driver data", c.es->init(100, INIT_NORMAL, &bad, EVENT_INIT_NORMAL)},
        {"event flags", c.es->init(100, INIT_NORMAL, nullptr, 4)},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names each row that differs.
    for (const Bad& b : bad) EXPECT_EQ(b.r, ERR_INVALID_PARAM) << b.what;
    EXPECT_TRUE(fake.script->opened.empty()) << "no bad init reached the device";

    // This init succeeds only if none of the refused calls above left the system half initialised.
    ASSERT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    EXPECT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), ERR_INITIALIZED);
    // The arguments from here on are ones that other tests pass successfully before init, so the
    // refusals are about the timing alone.
    EXPECT_EQ(c.sys->setOutput(OUTPUTTYPE_NOSOUND), ERR_INITIALIZED);
    EXPECT_EQ(c.sys->setSpeakerMode(SPEAKERMODE_STEREO), ERR_INITIALIZED);
    EXPECT_EQ(c.sys->setDSPBufferSize(1024, 10), ERR_INITIALIZED);
    EXPECT_EQ(c.sys->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 0, DSP_RESAMPLER_LINEAR), ERR_INITIALIZED);
}

// Stands in `dir` until it goes out of scope, then where the process stood before.
struct WorkingDirectory {
    // The working directory belongs to the whole process, so these scopes have to nest, and no
    // other thread may rely on relative paths meanwhile.
    explicit WorkingDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    // A copy would change the directory back a second time, when the copy is destroyed.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    // This initialiser runs before the constructor's body, so it records the directory before the
    // move. Assigned in the body after the move, it would hold `dir` and the destructor would
    // restore nothing.
    const std::filesystem::path previous = std::filesystem::current_path();
};

// Both directories are the test's own, so it holds wherever it is started
// (build/bin/, where the tests of the game run, has a Gemmolia.fev of its own).
TEST(EventSystemLoad, FindsTheFileByItsNameInTheWorkingDirectory) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directories.
    const auto root = std::filesystem::temp_directory_path() / ("chime_load_" + std::to_string(::getpid()));
    const auto without = root / "without", with = root / "with";
    std::filesystem::create_directories(without);
    std::filesystem::create_directories(with);
    ASSERT_EQ(writeProjectFile(gameLikeProject(), (with / "Gemmolia.fev").c_str()), OK);

    FakeDeviceScope fake;
    Created c;
    // The fake lists no drivers, and the offline output does not need one.
    ASSERT_EQ(c.sys->setOutput(OUTPUTTYPE_OFFLINE), OK);
    ASSERT_EQ(c.es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL), OK);
    EventProject* project = nullptr;
    {
        WorkingDirectory in(without);
        EXPECT_EQ(c.es->load("Gemmolia.fev", nullptr, nullptr), ERR_FILE_NOTFOUND) << "not in this directory";
    }
    {
        WorkingDirectory in(with);
        // The file can be found here, so the refusal is due to the second argument, which must be
        // null.
        EXPECT_EQ(c.es->load("Gemmolia.fev", reinterpret_cast<void*>(1), &project), ERR_INVALID_PARAM);
        EXPECT_EQ(c.es->load("Gemmolia.fev", nullptr, &project), OK);
    }
    // Fatal, because the lines below call through this pointer.
    ASSERT_NE(project, nullptr);
    int n = 0;
    EXPECT_EQ(project->getNumEvents(&n), OK);
    EXPECT_EQ(n, 8);
    const char* path = nullptr;
    // Index 0 is the music, the same entry that the tests in DeviceTest reach as events[0] when
    // they replace its layers.
    EXPECT_EQ(project->getEventPath(0, &path), OK);
    EXPECT_STREQ(path, kMusicPath);

    std::vector<std::uint8_t> junk(100, 0x5A);
    EXPECT_EQ(c.es->loadMemory(junk.data(), junk.size(), nullptr), ERR_FILE_BAD);
    std::filesystem::remove_all(root);
}

// While it lives, SDL's log output goes to `lines`, keeping only debug messages of the audio
// category and dropping the rest. The hook is global to SDL and holds this object's address, so
// the object must not be copied or moved, and two of them must end in the reverse order of their
// making.
struct LogCapture {
    LogCapture() {
        // Has to come before the replacement; afterwards SDL would report `keep` itself as the
        // previous function, and the destructor would leave SDL calling a dead object.
        SDL_LogGetOutputFunction(&previous, &previousData);
        SDL_LogSetOutputFunction(&LogCapture::keep, this);
        // SDL drops debug messages of this category by default, before the output function sees
        // them, so the hook alone would catch nothing.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_DEBUG);
    }
    ~LogCapture() {
        SDL_LogSetOutputFunction(previous, previousData);
        // This puts the priorities of all categories back to SDL's defaults, not just that of
        // audio.
        SDL_LogResetPriorities();
    }
    // Static because SDL takes a plain function pointer; the object comes back through `self`. The
    // message is copied into a string, since SDL's buffer is good only during the call.
    static void keep(void* self, int category, SDL_LogPriority priority, const char* message) {
        if (category == SDL_LOG_CATEGORY_AUDIO && priority == SDL_LOG_PRIORITY_DEBUG)
            static_cast<LogCapture*>(self)->lines.emplace_back(message);
    }
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    std::vector<std::string> lines;
};

// Three loads fail, and two of them must leave a line on the log: those refused for their content,
// not the one whose file is missing.
TEST(EventSystemLoad, ARefusedProjectSaysWhyOnTheDebugLog) {
    const auto path = std::filesystem::temp_directory_path() / ("chime_why_" + std::to_string(::getpid()) + ".fev");
    std::vector<std::uint8_t> bytes = testing::bytesOf(gameLikeProject());
    // The file's first byte is 'C', part of the magic, as the line that puts it back further down
    // shows. Nothing else is changed, so the magic is the only rule broken.
    bytes[0] = 'X';
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        // Closing flushes the buffered bytes, so the load below sees the whole file.
        std::fclose(f);
    }
    OfflineEngine engine(gameLikeProject());
    // Made after the engine, so whatever the engine's own set-up logs is not counted among the two
    // lines expected.
    LogCapture log;
    EXPECT_EQ(engine.es->load(path.c_str(), nullptr, nullptr), ERR_FILE_BAD) << "the result stays as it was";
    bytes[0] = 'C';
    // The magic is whole again, but one byte is missing at the end, so the size written in the
    // file no longer matches the size passed in.
    EXPECT_EQ(engine.es->loadMemory(bytes.data(), bytes.size() - 1, nullptr), ERR_FILE_BAD);
    EXPECT_EQ(engine.es->load("no-such-project.fev", nullptr, nullptr), ERR_FILE_NOTFOUND);
    std::filesystem::remove(path);
    // Fatal, because both lines are indexed next. The first must also name the path, as it came
    // from a file.
    ASSERT_EQ(log.lines.size(), 2u) << "a missing file has no rule to name";
    EXPECT_NE(log.lines[0].find(path.string()), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("not a sound project (magic)"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("fileSize differs"), std::string::npos) << log.lines[1];
}

// Loads a project from a file, starts its music, then damages the file in one way after another.
// In each round the events must still start and be heard, while a new load of the same path must
// fail.
TEST(EventSystemLoad, APlayingProjectOutlivesItsFileBeingCutReplacedOrDeleted) {
    const auto path = std::filesystem::temp_directory_path() / ("chime_live_" + std::to_string(::getpid()) + ".fev");
    const std::vector<std::uint8_t> bytes = testing::bytesOf(gameLikeProject(4800));
    // Opening with "wb" empties the existing file and writes to it in place, so it remains the
    // same file to anyone holding it open. A fatal assertion inside ends only the lambda, not the
    // test.
    auto writeFile = [&](std::size_t n) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, n, f), n);
        std::fclose(f);
    };
    writeFile(bytes.size());
    // The engine begins with an empty project, so the events used below can only come from the
    // file.
    OfflineEngine engine(ProjectData{});
    ASSERT_EQ(engine.es->load(path.c_str(), nullptr, nullptr), OK);
    Event* music = engine.event(kMusicPath);
    ASSERT_EQ(engine.parameter(music, "Start")->setValue(1.0f), OK);
    ASSERT_EQ(music->start(), OK);
    const std::vector<float> before = engine.render(4800);

    // The actions are std::function because they capture the path, the bytes and writeFile.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Each change starts from what the one before left behind, so the order matters; deletion
    // comes last because it leaves no file to change.
    const Change changes[] = {
        {"cut to half", [&] { std::filesystem::resize_file(path, bytes.size() / 2); }},
        {"cut to nothing", [&] { std::filesystem::resize_file(path, 0); }},
        {"overwritten with zeros in place",
         [&] {
             // The previous case left the file empty, so it is filled again first. The "r+b" open
             // that follows does not truncate, so the zeros replace the content while the length
             // stays the same.
             writeFile(bytes.size());
             std::FILE* f = std::fopen(path.c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             const std::vector<std::uint8_t> zeros(bytes.size(), 0);
             ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), f), zeros.size());
             std::fclose(f);
         }},
        {"overwritten with bytes that break every block rule",
         [&] {
             // "wb" first cuts the file to nothing and then fills it, so this case passes through
             // an empty file as well.
             std::FILE* f = std::fopen(path.c_str(), "wb");
             ASSERT_NE(f, nullptr);
             const std::vector<std::uint8_t> ones(bytes.size(), 0xFF);
             ASSERT_EQ(std::fwrite(ones.data(), 1, ones.size(), f), ones.size());
             std::fclose(f);
         }},
        {"deleted", [&] { std::filesystem::remove(path); }},
    };
    for (const Change& c : changes) {
        c.apply();
        // These instances are fetched and started after the change, so each round tests new events
        // as well as the music already playing.
        for (const char* shot : kOneShotPaths) {
            Event* e = nullptr;
            ASSERT_EQ(engine.es->getEvent(shot, EVENT_DEFAULT, &e), OK) << c.what;
            EXPECT_EQ(e->start(), OK) << c.what;
        }
        const std::vector<float> after = engine.render(4800);
        EXPECT_GT(testing::peakOf(after), 0.1f) << c.what << ": still heard";
        EXPECT_EQ(engine.es->update(), OK) << c.what;
        // This load reads the file as it now stands and must fail. The next round's fetches then
        // show that a refused load leaves the project already loaded in place.
        const Result again = engine.es->load(path.c_str(), nullptr, nullptr);
        EXPECT_TRUE(again == ERR_FILE_BAD || again == ERR_FILE_NOTFOUND) << c.what << ": " << again;
    }
    EXPECT_GT(testing::peakOf(before), 0.1f);
}

// Fetches the same path twice and compares both the handles and the parameter values, then starts
// two instances of one path to see that both get a voice.
TEST(EventSystemEvents, EveryFetchGivesAFreshInstance) {
    OfflineEngine engine(gameLikeProject());
    for (const char* path : {kOneShotPaths[0], kOneShotPaths[3], kMusicPath}) {
        Event* a = engine.event(path);
        Event* b = engine.event(path);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b) << path;
        EventParameter* pa = nullptr;
        EventParameter* pb = nullptr;
        // Only the music is asked for "Density"; the one-shots have no such parameter, and the
        // lookup would fail.
        if (std::string(path) == kMusicPath) {
            pa = engine.parameter(a, "Density");
            pb = engine.parameter(b, "Density");
            EXPECT_NE(pa, pb) << "parameters belong to their instance";
            EXPECT_EQ(pa->setValue(3.5f), OK);
            float va = 0, vb = 0;
            EXPECT_EQ(pa->getValue(&va), OK);
            EXPECT_EQ(pb->getValue(&vb), OK);
            EXPECT_EQ(va, 3.5f);
            EXPECT_EQ(vb, 0.0f);
        }
    }
    // Two one-shots of the same path started in one frame both play.
    Event* a = engine.event(kOneShotPaths[1]);
    Event* b = engine.event(kOneShotPaths[1]);
    ASSERT_EQ(a->start(), OK);
    ASSERT_EQ(b->start(), OK);
    // The mixer takes up the starts while rendering, so the count is read after it. 256 frames are
    // far fewer than a one-shot lasts, so neither has ended. The instances fetched in the loop
    // were never started and do not count.
    engine.render(256);
    EXPECT_EQ(engine.stats().voicesPlaying, 2);
}

TEST(EventSystemEvents, UnknownPathsAndParametersAreErrors) {
    OfflineEngine engine(gameLikeProject());
    // Not null on purpose, so the check after the failed fetch proves that the out pointer was
    // cleared.
    Event* e = reinterpret_cast<Event*>(1);
    EXPECT_EQ(engine.es->getEvent("Gemmolia/OneShot/Nothing", EVENT_DEFAULT, &e), ERR_EVENT_NOTFOUND);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(engine.es->getEvent("gemmolia/music/music_ingame", EVENT_DEFAULT, &e), ERR_EVENT_NOTFOUND)
        << "paths are case-sensitive";
    EXPECT_EQ(engine.es->getEvent("", EVENT_DEFAULT, &e), ERR_EVENT_NOTFOUND);
    EXPECT_EQ(engine.es->getEvent(nullptr, EVENT_DEFAULT, &e), ERR_INVALID_PARAM);
    EXPECT_EQ(engine.es->getEvent(kMusicPath, 1, &e), ERR_INVALID_PARAM);
    EXPECT_EQ(engine.es->getEvent(kMusicPath, EVENT_DEFAULT, nullptr), ERR_INVALID_PARAM);

    Event* music = engine.event(kMusicPath);
    EventParameter* p = reinterpret_cast<EventParameter*>(1);
    EXPECT_EQ(music->getParameter("Speed", &p), ERR_PARAMETER_NOTFOUND);
    EXPECT_EQ(p, nullptr);
    // Parameter names are case-sensitive like paths: "Density" exists, "density" does not.
    EXPECT_EQ(music->getParameter("density", &p), ERR_PARAMETER_NOTFOUND);
    EXPECT_EQ(music->getParameter(nullptr, &p), ERR_INVALID_PARAM);
    // A bad index is an argument error, whereas an unknown name is reported as not found.
    EXPECT_EQ(music->getParameterByIndex(3, &p), ERR_INVALID_PARAM);
    Event* shot = engine.event(kOneShotPaths[2]);
    EXPECT_EQ(shot->getParameter("Density", &p), ERR_PARAMETER_NOTFOUND);

    EventParameter* density = engine.parameter(music, "Density");
    float lo = -1, hi = -1;
    EXPECT_EQ(density->getRange(&lo, &hi), OK);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_EQ(density->getRange(nullptr, &hi), OK);
    // Values that are not finite are refused, but finite ones outside the range are stored
    // unclamped: with a range of 0 to 5, 350 reads back as 350 and not as 5.
    EXPECT_EQ(density->setValue(std::numeric_limits<float>::quiet_NaN()), ERR_INVALID_PARAM);
    EXPECT_EQ(density->setValue(std::numeric_limits<float>::infinity()), ERR_INVALID_PARAM);
    EXPECT_EQ(density->setValue(350.0f), OK) << "values beyond the range are kept";
    float v = 0;
    EXPECT_EQ(density->getValue(&v), OK);
    EXPECT_EQ(v, 350.0f);
}

// An instance ends in two steps: the mixer plays it out, and the next update takes it back. Until
// that update the handle of a finished one-shot still answers. The music, in contrast, keeps its
// handle after a stop and can be started again.
TEST(EventSystemEvents, FinishedOneShotsAreTakenBackAtTheUpdate) {
    OfflineEngine engine(gameLikeProject(/*oneShotFrames=*/1000));
    Event* shot = engine.event(kOneShotPaths[4]);
    Event* music = engine.event(kMusicPath);
    ASSERT_EQ(shot->start(), OK);
    ASSERT_EQ(music->start(), OK);
    bool playing = false;
    EXPECT_EQ(shot->getPlaying(&playing), OK);
    EXPECT_TRUE(playing);
    // 2048 frames cover the one-shot's 1000 with room to spare, so it has ended in the mixer but
    // no update has run yet.
    engine.render(2048);
    EXPECT_EQ(shot->getPlaying(&playing), OK) << "ended, but not yet seen by an update";
    ASSERT_EQ(engine.es->update(), OK);
    EXPECT_EQ(shot->getPlaying(&playing), ERR_INVALID_HANDLE);
    EXPECT_EQ(shot->start(), ERR_INVALID_HANDLE);
    EXPECT_EQ(music->getPlaying(&playing), OK) << "the looping music stays";
    EXPECT_TRUE(playing);

    // Stopping the music ends it; its handle stays usable.
    ASSERT_EQ(music->stop(), OK);
    // The mixer has to render before it acts on the stop; the update afterwards lets getPlaying
    // report it.
    engine.render(2048);
    ASSERT_EQ(engine.es->update(), OK);
    EXPECT_EQ(music->getPlaying(&playing), OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(testing::peakOf(engine.render(512)), 0.0f);

    // Started again, and stopped and started within one frame: it plays on.
    ASSERT_EQ(engine.parameter(music, "Start")->setValue(1.0f), OK);
    ASSERT_EQ(music->start(), OK);
    engine.render(512);
    // Nothing is rendered between the stop and the start, so the mixer meets both at once. The end
    // of the old run must not be taken for the end of the new one.
    ASSERT_EQ(music->stop(), OK);
    ASSERT_EQ(music->start(), OK);
    engine.render(2048);
    ASSERT_EQ(engine.es->update(), OK);
    EXPECT_EQ(music->getPlaying(&playing), OK);
    EXPECT_TRUE(playing);
    engine.render(4800); // its fade-in
    EXPECT_GT(testing::peakOf(engine.render(1024)), 0.05f) << "heard again after the restart";
}

// Fills the pool of 1024 instances twice: first with playing ones, which cannot be given up, so
// the next fetch fails; then with idle ones, where the next fetch takes the oldest.
TEST(EventSystemEvents, AllInstancesInUseIsAnErrorNotACrash) {
    // One-shots of 48000 frames cannot end during the loop, which renders 64 frames 21 times, 1344
    // in all. No update runs there either, so no instance is taken back.
    OfflineEngine engine(gameLikeProject(/*oneShotFrames=*/48000));
    int fetched = 0, started = 0;
    Result last = OK;
    // The bound is above the pool's 1024, so the loop is left by the failing fetch, and a pool
    // without a limit would show as 1100 fetches.
    for (int i = 0; i < 1100; ++i) {
        Event* e = nullptr;
        last = engine.es->getEvent(kOneShotPaths[0], EVENT_DEFAULT, &e);
        if (last != OK) break;
        ++fetched;
        if (e->start() == OK) ++started;
        if (i % 50 == 0) engine.render(64); // the mixer takes the commands
    }
    EXPECT_EQ(fetched, 1024);
    EXPECT_EQ(last, ERR_EVENT_FAILED);
    EXPECT_EQ(started, fetched);
    // Once they have played out, the update takes them all back...
    engine.render(48000 + 512);
    // The last shots were started just before the render above and need all of its 48000 frames to
    // play out.
    ASSERT_EQ(engine.es->update(), OK);
    // ...and a pool full of fetched-but-never-started instances gives up its
    // oldest for a new fetch.
    std::vector<Event*> idle;
    // All 1024 fetches succeeding shows that the update returned every slot.
    for (int i = 0; i < 1024; ++i) {
        Event* e = nullptr;
        ASSERT_EQ(engine.es->getEvent(kOneShotPaths[0], EVENT_DEFAULT, &e), OK) << i;
        idle.push_back(e);
    }
    Event* e = nullptr;
    EXPECT_EQ(engine.es->getEvent(kOneShotPaths[1], EVENT_DEFAULT, &e), OK);
    const char* path = nullptr;
    EXPECT_EQ(e->getPath(&path), OK);
    // The new instance was fetched under another path, so its name cannot be left over from the
    // one that had the slot before.
    EXPECT_STREQ(path, kOneShotPaths[1]);
    EXPECT_EQ(idle.front()->getPath(&path), ERR_INVALID_HANDLE) << "the oldest idle instance was taken back";
    EXPECT_EQ(idle[1]->getPath(&path), OK) << "the next oldest was not";
}

// A one-shot with a parameter, so that stale parameter handles can be tried too.
ProjectData shotWithParameter() {
    ProjectData p;
    ProjectEvent e;
    e.path = "shot";
    // Name, lowest value, highest value and starting value. The 0.25 is what a fresh instance
    // reads back, and the stale-handle test relies on it.
    e.parameters = {{"Pitch", 0.0f, 1.0f, 0.25f}};
    e.layers = {testing::sineLayer(700.0, 256, 0.3)};
    // Copied before the path changes, so both events share the same parameter and layer and only
    // the path tells them apart.
    ProjectEvent other = e;
    other.path = "other";
    p.events = {e, other};
    return p;
}

// Starts the shot and mixes until it has played out and been taken back.
void playOut(OfflineEngine& engine, Event* shot) {
    // A fatal assertion here returns only from this helper, so the tests that call it directly
    // wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(shot->start(), OK);
    // Twice the layer's 256 frames, so the shot has surely ended when the update looks.
    engine.render(512);
    ASSERT_EQ(engine.es->update(), OK);
}

// Ends an instance, has its slot reused, then makes every call on the old handles. Each must be
// refused, and none may reach the new owner of the slot.
TEST(EventSystemHandles, AStaleHandleStaysInvalidWhenItsSlotIsTakenAgain) {
    OfflineEngine engine(shotWithParameter());
    Event* old = engine.event("shot");
    EventParameter* oldPitch = engine.parameter(old, "Pitch");
    ASSERT_NO_FATAL_FAILURE(playOut(engine, old));

    // Fill the whole pool, so one of the new instances takes the old slot.
    std::vector<Event*> fresh;
    // 1024 instances fill the pool, so one of them must sit in the slot that the old shot left.
    for (int i = 0; i < 1024; ++i) fresh.push_back(engine.event("other"));
    for (Event* e : fresh) ASSERT_NE(e, old) << "a new instance never gets an old handle";

    const char* path = nullptr;
    bool playing = false;
    int count = 0;
    float value = 0;
    EventParameter* p = nullptr;
    // All the calls are made while this array is built, before the render below, so a stale start
    // that got through would be heard by the mixer.
    const struct {
        const char* call;
        Result result;
    } stale[] = {
        {"getPath", old->getPath(&path)},
        {"getPlaying", old->getPlaying(&playing)},
        {"getNumParameters", old->getNumParameters(&count)},
        {"getParameter", old->getParameter("Pitch", &p)},
        {"getParameterByIndex", old->getParameterByIndex(0, &p)},
        {"start", old->start()},
        {"stop", old->stop()},
        {"parameter setValue", oldPitch->setValue(0.75f)},
        {"parameter getValue", oldPitch->getValue(&value)},
        {"parameter getRange", oldPitch->getRange(nullptr, nullptr)},
        {"parameter getName", oldPitch->getName(&path)},
    };
    for (const auto& c : stale) EXPECT_EQ(c.result, ERR_INVALID_HANDLE) << c.call;

    // The instances that took the slots are untouched by the stale calls.
    engine.render(256);
    // None of the new instances was started and the old shot has played out, so any voice at all
    // would come from the stale start.
    EXPECT_EQ(engine.stats().voicesPlaying, 0) << "the stale start started nothing";
    for (Event* e : fresh) {
        ASSERT_EQ(e->getPath(&path), OK);
        ASSERT_STREQ(path, "other");
        EventParameter* pitch = engine.parameter(e, "Pitch");
        ASSERT_EQ(pitch->getValue(&value), OK);
        // The stale call tried to set 0.75, so the starting value of 0.25 shows that it was
        // dropped.
        ASSERT_EQ(value, 0.25f) << "the stale setValue reached no new instance";
    }
}

// A handle's storage is reused in the end. This test counts the fetches until the old address
// comes back and checks on the way that the handle is refused until then, which must take more
// than 65536 fetches.
TEST(EventSystemHandles, AStaleHandleIsRefusedForTwoToTheSixteenFetchesAndOnlyThenNamesAnother) {
    OfflineEngine engine(shotWithParameter());
    Event* old = engine.event("shot");
    EventParameter* oldPitch = engine.parameter(old, "Pitch");
    ASSERT_NO_FATAL_FAILURE(playOut(engine, old));
    // Instances fetched and left unstarted, as fast as the pool turns over:
    // once every slot holds one, each fetch takes back the oldest.
    const char* path = nullptr;
    float value = 0;
    int fetches = 0;
    Event* e = nullptr;
    // The limit, about three times 65536, ends the loop with a failure if the address never
    // returns.
    while (fetches < 200000) {
        e = engine.event("shot");
        ++fetches;
        // Only the addresses are compared. Once they are equal the old handle names a live
        // instance, so the loop must stop before the checks below, which expect it to be stale.
        if (e == old) break;
        // 4099 is 4 times 1024 plus 3, so each check falls three fetches further round the pool
        // than the last. The count of 65536 is checked on its own because it is the edge being
        // tested.
        if (fetches % 4099 == 0 || fetches == 65536) {
            ASSERT_EQ(old->getPath(&path), ERR_INVALID_HANDLE) << "after " << fetches << " fetches";
        }
        // A parameter's handle, from a smaller pool, for 3,072 instances with parameters.
        if (fetches % 1021 == 0 && fetches <= 3072) {
            // Runs at 1021, 2042 and 3063 fetches, all within the 3072 for which a parameter
            // handle is held to be refused.
            ASSERT_EQ(oldPitch->getValue(&value), ERR_INVALID_HANDLE) << "after " << fetches << " fetches";
        }
    }
    // The wrap: the old handle's storage is handed out again, no sooner.
    ASSERT_EQ(e, old) << "its storage never came back";
    EXPECT_GT(fetches, 65536);
    // The same pointer was refused all through the loop, so a handle kept this long must not be
    // trusted to name its first instance.
    EXPECT_EQ(old->getPath(&path), OK) << "it names the new instance now";
}

TEST(EventSystemHandles, EveryWayAnInstanceEndsLeavesItsHandleInvalid) {
    // A plain function pointer is enough here: playOut fits as it is, and the lambdas capture
    // nothing and so convert to one.
    struct Case {
        const char* how;
        void (*end)(OfflineEngine&, Event*);
    };
    const Case cases[] = {
        {"played out", playOut},
        {"stopped",
         [](OfflineEngine& e, Event* shot) {
             ASSERT_EQ(shot->start(), OK);
             // 64 of the shot's 256 frames, so the stop finds it still playing.
             e.render(64);
             ASSERT_EQ(shot->stop(), OK);
             // The mixer carries out the stop while rendering; only then can the update take the
             // instance back.
             e.render(512);
             ASSERT_EQ(e.es->update(), OK);
         }},
        {"never started, taken back for a full pool",
         [](OfflineEngine& e, Event*) {
             // The shot and 1023 others fill the pool, so the last of these 1024 fetches has to
             // take back the oldest idle instance, which is the shot.
             for (int i = 0; i < 1024; ++i) e.event("other");
         }},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so the pool starts empty and the shot is its oldest
        // instance.
        OfflineEngine engine(shotWithParameter());
        Event* shot = engine.event("shot");
        c.end(engine, shot);
        // The next instances may land in the same slot; the old handle stays stale.
        for (int i = 0; i < 4; ++i) engine.event("shot");
        const char* path = nullptr;
        EXPECT_EQ(shot->getPath(&path), ERR_INVALID_HANDLE) << c.how;
    }
}

} // namespace
} // namespace chime
