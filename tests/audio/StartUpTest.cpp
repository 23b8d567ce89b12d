// The sound system's start-up against a fake output device: the order and
// arguments the engine receives, and every way the start-up can go wrong.
#include "SoundTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <tuple>
#include <utility>

using namespace soundtest;

namespace {

// Returns a value, so the check has to be EXPECT: gtest's ASSERT macros only work in functions
// returning void. The mode starts at SPEAKERMODE_MAX, which no test here expects, so a getter that
// writes nothing cannot pass for a real answer.
chime::SpeakerMode speakerModeOf(chime::System* system) {
    chime::SpeakerMode mode = chime::SPEAKERMODE_MAX;
    EXPECT_EQ(system->getSpeakerMode(&mode), chime::OK);
    return mode;
}

chime::OutputType outputOf(chime::System* system) {
    chime::OutputType output = chime::OUTPUTTYPE_UNKNOWN;
    EXPECT_EQ(system->getOutput(&output), chime::OK);
    return output;
}

// A null name becomes an empty string, because building a std::string from a null pointer is
// undefined. The caller's comparison then fails with a readable message instead of crashing the
// test.
std::string nameOf(chime::EventParameter* parameter) {
    const char* name = nullptr;
    EXPECT_EQ(parameter->getName(&name), chime::OK);
    return name ? name : "";
}

} // namespace

TEST_F(SoundSystemTest, StartUpFetchesTheMusicAndItsParametersWithoutStartingIt) {
    // Quad differs from the plain stereo driver the fixture sets up, so the four channels checked
    // below can only come from this entry. The log has to be changed before init(), which is when
    // the engine asks the device about its drivers.
    log->drivers = {driver("Speakers", chime::CAPS_NONE, chime::SPEAKERMODE_QUAD)};
    SoundSystem sound;
    sound.init();

    // These are ASSERTs because the lines below call through the pointers; a null one has to end
    // the test here.
    ASSERT_NE(sound.eventSystem, nullptr);
    ASSERT_NE(sound.system, nullptr);
    ASSERT_NE(sound.music, nullptr);
    ASSERT_NE(sound.densityParam, nullptr);
    ASSERT_NE(sound.timeParam, nullptr);
    ASSERT_NE(sound.startParam, nullptr);

    const char* path = nullptr;
    ASSERT_EQ(sound.music->getPath(&path), chime::OK);
    EXPECT_STREQ(path, kMusicPath);
    EXPECT_EQ(nameOf(sound.densityParam), "Density");
    EXPECT_EQ(nameOf(sound.timeParam), "Time");
    EXPECT_EQ(nameOf(sound.startParam), "Start");

    // The first driver, opened once in its control-panel speaker mode with the
    // engine's default buffer: nothing asked for a longer one.
    EXPECT_EQ(outputOf(sound.system), chime::OUTPUTTYPE_AUTODETECT);
    EXPECT_EQ(speakerModeOf(sound.system), chime::SPEAKERMODE_QUAD);
    ASSERT_EQ(log->opened.size(), 1u);
    EXPECT_EQ(log->openedDriver[0], 0);
    EXPECT_EQ(log->opened[0].channels, 4);
    EXPECT_EQ(log->opened[0].bufferFrames, 512);

    // The music is left for the app to start.
    bool playing = true;
    // The flag starts as true, so a call that returned OK without writing it would still fail the
    // next check.
    ASSERT_EQ(sound.music->getPlaying(&playing), chime::OK);
    EXPECT_FALSE(playing);
    // Queued engine commands are worked through while a block is mixed. Without this block, a
    // music start queued by init() might not show up in the voice count yet.
    log->mixBlock();
    chime::MixStats stats;
    ASSERT_EQ(sound.system->getStats(&stats), chime::OK);
    EXPECT_EQ(stats.voicesPlaying, 0);
    EXPECT_EQ(stats.maxVoices, 100);

    // The start-up leaves the music state alone.
    EXPECT_FALSE(sound.playing);
    EXPECT_EQ(sound.playTime, 0.0f);
    EXPECT_EQ(sound.startLevel, 0.0f);
}

TEST_F(SoundSystemTest, DestroyingTheSoundSystemReleasesTheEngine) {
    {
        // The inner scope destroys the sound system before the checks. The fixture shares
        // ownership of the log, so it can still be read after the engine and its device are gone.
        SoundSystem sound;
        sound.init();
        ASSERT_TRUE(log->isOpen);
    }
    EXPECT_FALSE(log->isOpen);
    // Only a close() that finds the device open is counted. The fake device's destructor calls
    // close() too, and that adds nothing if the engine has already closed it.
    EXPECT_EQ(log->closes, 1);
}

namespace {

// The first driver decides the speaker mode, the device buffer and the format.
struct DriverCase {
    std::string name;
    unsigned caps;
    chime::SpeakerMode mode;
    int bufferFrames; // what the device is asked for
    // Follows from the speaker mode: 1 for mono, 2 for stereo, 4 for quad and 6 for 5.1.
    int channels;
    bool longBuffers;    // ten buffers of 1024 frames were set
    bool sigmaTelFormat; // the 48 kHz float format was set
};

using SoftwareFormat = std::tuple<int, chime::SoundFormat, int, int, chime::Resampler>;
using BufferSize = std::pair<unsigned, int>;

// The tuple keeps the order of the getter's out-parameters, so a single comparison covers all five
// settings.
SoftwareFormat softwareFormatOf(chime::System* system) {
    SoftwareFormat f{-1, chime::SOUND_FORMAT_NONE, -1, -1, chime::DSP_RESAMPLER_MAX};
    EXPECT_EQ(
        system->getSoftwareFormat(&std::get<0>(f), &std::get<1>(f), &std::get<2>(f), &std::get<3>(f), &std::get<4>(f)),
        chime::OK);
    return f;
}

// The length of one buffer in frames comes first, then the number of buffers, so ten buffers of
// 1024 frames read as {1024, 10}.
BufferSize bufferSizeOf(chime::System* system) {
    BufferSize b{0u, -1};
    EXPECT_EQ(system->getDSPBufferSize(&b.first, &b.second), chime::OK);
    return b;
}

} // namespace

TEST_F(SoundSystemTest, FirstDriverShapesTheOutput) {
    const SoftwareFormat sigmaTelFormat{48000, chime::SOUND_FORMAT_PCMFLOAT, 0, 0, chime::DSP_RESAMPLER_LINEAR};
    const BufferSize longBuffers{1024u, 10};

    // What an engine holds when nothing was set; it must differ from both
    // settings, or the table could not tell whether they were made.
    SoftwareFormat defaultFormat;
    BufferSize defaultBuffers;
    {
        // This engine is created by hand and only has its settings read. No SoundSystem owns it,
        // so it has to be released explicitly before the table runs.
        chime::EventSystem* eventSystem = nullptr;
        chime::System* system = nullptr;
        ASSERT_EQ(chime::EventSystem_Create(&eventSystem), chime::OK);
        ASSERT_EQ(eventSystem->getSystemObject(&system), chime::OK);
        defaultFormat = softwareFormatOf(system);
        defaultBuffers = bufferSizeOf(system);
        eventSystem->release();
    }
    ASSERT_NE(defaultFormat, sigmaTelFormat);
    ASSERT_NE(defaultBuffers, longBuffers);

    // 247 filler bytes plus the 8 of "SigmaTel" make 255, which just fits the buffer beside its
    // terminator. One more filler byte pushes the final "l" out, leaving "SigmaTe", which must not
    // match.
    const std::string padding(247, 'x');
    const DriverCase cases[] = {
        {"Speakers", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        {"Speakers", chime::CAPS_HARDWARE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        // emulated hardware gets ten 1024-frame buffers
        {"Speakers", chime::CAPS_HARDWARE_EMULATED, chime::SPEAKERMODE_STEREO, 1024, 2, true, false},
        {"Speakers", chime::CAPS_HARDWARE | chime::CAPS_HARDWARE_EMULATED, chime::SPEAKERMODE_5POINT1, 1024, 6, true,
         false},
        {"Headset", chime::CAPS_NONE, chime::SPEAKERMODE_MONO, 512, 1, false, false},
        // SigmaTel, anywhere in the name, gets 48 kHz float with the channels
        // left to the speaker mode
        {"SigmaTel High Definition Audio CODEC", chime::CAPS_NONE, chime::SPEAKERMODE_5POINT1, 512, 6, false, true},
        {"SigmaTel Audio", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, true},
        {"USB SigmaTel HD", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, true},
        {"SigmaTel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, true},
        {"Realtek / SigmaTel", chime::CAPS_HARDWARE_EMULATED, chime::SPEAKERMODE_STEREO, 1024, 2, true, true},
        // ... spelt exactly so
        {"sigmatel HD", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        {"sigmatel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        {"SIGMATEL", chime::CAPS_NONE, chime::SPEAKERMODE_QUAD, 512, 4, false, false},
        {"Sigmatel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        {"Sigma Tel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        {"Realtek", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
        // ... within the first 255 bytes of the name, all the 256-byte buffer holds
        {padding + "SigmaTel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, true},
        {padding + "xSigmaTel", chime::CAPS_NONE, chime::SPEAKERMODE_STEREO, 512, 2, false, false},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name + " caps " + std::to_string(c.caps));
        // The second driver would ask for both settings: only the first counts.
        log->drivers = {driver(c.name.c_str(), c.caps, c.mode),
                        driver("SigmaTel second device", chime::CAPS_HARDWARE_EMULATED, chime::SPEAKERMODE_7POINT1)};
        // The fake device counts open() calls by the size of this list, so it is emptied for each
        // row; otherwise the check for exactly one open would fail from the second row on.
        log->opened.clear();
        log->openedDriver.clear();
        // Each row gets its own sound system, destroyed at the end of the loop body, so no engine
        // is left running when the next row changes the driver list.
        SoundSystem sound;
        sound.init();
        EXPECT_EQ(speakerModeOf(sound.system), c.mode);
        ASSERT_EQ(log->opened.size(), 1u);
        EXPECT_EQ(log->openedDriver[0], 0);
        EXPECT_EQ(log->opened[0].bufferFrames, c.bufferFrames);
        EXPECT_EQ(log->opened[0].channels, c.channels);
        // The rate is 48000 in every row, so it says nothing about the SigmaTel setting; only the
        // software format compared below tells those rows apart.
        EXPECT_EQ(log->opened[0].sampleRate, 48000);
        int rate = 0, channels = 0, frames = 0;
        ASSERT_EQ(sound.system->getObtainedFormat(&rate, &channels, &frames), chime::OK);
        EXPECT_EQ(frames, c.bufferFrames);
        // The two settings are checked independently of each other: the "Realtek / SigmaTel" row
        // needs both, while plain "Speakers" must keep both defaults.
        EXPECT_EQ(bufferSizeOf(sound.system), c.longBuffers ? longBuffers : defaultBuffers);
        EXPECT_EQ(softwareFormatOf(sound.system), c.sigmaTelFormat ? sigmaTelFormat : defaultFormat);
    }
}

TEST_F(SoundSystemTest, NoDriverPlaysSilentlyWithoutTouchingTheDevice) {
    // With an empty list the fake device reports zero drivers. It would still answer OK to open(),
    // so the empty open list below shows that the engine never tried.
    log->drivers.clear();
    SoundSystem sound;
    sound.init();

    EXPECT_EQ(outputOf(sound.system), chime::OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(speakerModeOf(sound.system), chime::SPEAKERMODE_STEREO);
    EXPECT_TRUE(log->opened.empty());
    ASSERT_NE(sound.music, nullptr);
    ASSERT_NE(sound.startParam, nullptr);

    // The game runs on: the music starts and the frames write their values.
    EXPECT_EQ(sound.music->start(), chime::OK);
    sound.playing = true;
    for (int frame = 0; frame < 3; ++frame) sound.update(1.0f / 60.0f);
    sound.playOneShot("Gemmolia/OneShot/Start_Game");
    // valueOf() starts from -12345, so a match means that the parameter really holds the level
    // update() computed.
    EXPECT_EQ(valueOf(sound.startParam), sound.startLevel);
    EXPECT_GT(sound.startLevel, 0.0f);
}

TEST_F(SoundSystemTest, StartsAndPlaysOnSdlsDummyAudioDriver) {
    // The engine's own device layer, as the game uses it, on a headless driver.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An empty factory removes the fake device installed by SetUp, so the engine builds its own.
    // The log records nothing in this test.
    chime::setDeviceFactoryForTesting({});
    SoundSystem sound;
    sound.init();
    ASSERT_NE(sound.startParam, nullptr);
    EXPECT_EQ(sound.music->start(), chime::OK);

    sound.playing = true;
    // 61 frames of 1/60 s come to just over one second. A float sum of 60 such steps could end
    // slightly below 1, and Start is compared with exactly 1, the top of its range.
    for (int frame = 0; frame < 61; ++frame) {
        sound.update(1.0f / 60.0f);
        if (frame % 20 == 0) sound.playOneShot("Gemmolia/OneShot/Hit_Spread");
    }
    EXPECT_EQ(valueOf(sound.startParam), 1.0f);
    // EXPECT_EQ on floats is exact, so the expected value is worked out in double and narrowed
    // once at the end. Dividing in float could round differently in the last bit. After 61 frames
    // the value is about 1.017 / 120, or 0.0085.
    EXPECT_EQ(valueOf(sound.timeParam), static_cast<float>(static_cast<double>(sound.playTime) / 120.0));
}

// ---- the engine's version ---------------------------------------------------

struct VersionCase {
    unsigned version;
    bool accepted;
};

TEST_F(SoundSystemTest, VersionBelowTheRequiredOneStopsTheStartUpAndTheGameRunsOn) {
    // The rows sit on both sides of the limit: 0x00043206 is one below and refused, 0x00043207 is
    // equal and accepted. Read as a signed 32-bit number, 0x80000000 would be negative and wrongly
    // refused.
    const VersionCase cases[] = {
        {0x00043206, false}, {0x00000001, false}, {0x00000000, false}, {0x00043207, true},
        {0x00043300, true},  {0x00050000, true},  {0x80000000, true}, // an unsigned comparison
    };
    for (const VersionCase& c : cases) {
        // Eight digits and the terminator fit easily. The zero padding matters because this text
        // is also compared with the printed message, which shows 00043206 and not 43206.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", c.version);
        SCOPED_TRACE(hex);
        chime::setVersionForTesting(c.version);
        log->opened.clear();

        SoundSystem sound;
        ::testing::internal::CaptureStdout();
        sound.init();
        // The capture ends before any ASSERT can leave the test, and before the next row starts
        // another one; gtest allows only one stdout capture at a time.
        std::string out = ::testing::internal::GetCapturedStdout();

        // Both pointers are expected for refused versions as well: the engine object already
        // exists when its version is checked.
        ASSERT_NE(sound.eventSystem, nullptr);
        ASSERT_NE(sound.system, nullptr);
        if (c.accepted) {
            EXPECT_EQ(out, "");
            EXPECT_NE(sound.startParam, nullptr);
            EXPECT_EQ(log->opened.size(), 1u);
            continue;
        }
        EXPECT_EQ(out, std::string("Error!  You are using an old version of Chime ") + hex +
                           ".  This program requires 00043207\n");
        // Nothing after the version check ran.
        EXPECT_TRUE(log->opened.empty());
        EXPECT_EQ(sound.music, nullptr);
        EXPECT_EQ(sound.densityParam, nullptr);
        EXPECT_EQ(sound.timeParam, nullptr);
        EXPECT_EQ(sound.startParam, nullptr);

        // Silent play: the frames and the effects go on, their failures are
        // not looked at, and the music state still moves.
        sound.playing = true;
        // 30 frames of 1/60 s add up to about 0.5 in both playTime and startLevel. The checks use
        // 0.49 to leave room for float rounding. The music and parameter pointers are null here,
        // so update() has to cope with that.
        for (int frame = 0; frame < 30; ++frame) sound.update(1.0f / 60.0f);
        sound.playOneShot("Gemmolia/OneShot/Start_Game");
        sound.playOneShot("Gemmolia/OneShot/Vanish");
        EXPECT_GT(sound.playTime, 0.49f);
        EXPECT_GT(sound.startLevel, 0.49f);
    }
}

// ---- the output device's answer -----------------------------------------------

TEST_F(SoundSystemTest, BufferFailureRetriesOnceInStereo) {
    // A 5.1 driver makes the retry visible: the first open asks for 6 channels and the second for
    // 2. With a stereo driver both requests would look the same.
    log->drivers = {driver("Speakers", chime::CAPS_NONE, chime::SPEAKERMODE_5POINT1)};
    // Answers are matched to open() calls by position, so the first call fails and the second
    // succeeds.
    log->openResults = {chime::ERR_OUTPUT_CREATEBUFFER, chime::OK};
    SoundSystem sound;
    sound.init();

    ASSERT_EQ(log->opened.size(), 2u);
    EXPECT_EQ(log->opened[0].channels, 6);
    EXPECT_EQ(log->opened[1].channels, 2);
    EXPECT_EQ(speakerModeOf(sound.system), chime::SPEAKERMODE_STEREO);
    EXPECT_NE(sound.startParam, nullptr);
    EXPECT_TRUE(log->isOpen);
}

struct OpenFailureCase {
    std::vector<chime::Result> answers;
    // The result of the last open() call, which is the one the process reports before it ends.
    chime::Result reported;
    int opens;
};

// In the threadsafe style each death test runs in a re-executed child process, which goes through
// SetUp again and has its own log. The parent's log stays untouched, so the counts have to come
// back through the child's stderr.
TEST_F(SoundSystemTest, FailedOpenEndsTheProcessWithTheLastResult) {
    const OpenFailureCase cases[] = {
        {{chime::ERR_OUTPUT_CREATEBUFFER, chime::ERR_OUTPUT_CREATEBUFFER}, chime::ERR_OUTPUT_CREATEBUFFER, 2},
        {{chime::ERR_OUTPUT_CREATEBUFFER, chime::ERR_OUTPUT_INIT}, chime::ERR_OUTPUT_INIT, 2},
        // only 58 is worth a second try
        {{chime::ERR_OUTPUT_INIT}, chime::ERR_OUTPUT_INIT, 1},
        {{chime::ERR_UNSUPPORTED, chime::OK}, chime::ERR_UNSUPPORTED, 1},
    };
    for (const OpenFailureCase& c : cases) {
        SCOPED_TRACE(c.answers.size());
        log->openResults = c.answers;
        // The exit status keeps only the low 8 bits, so -1 arrives as 255. A refused open never
        // marks the fake device as open, so later close() calls are not counted and closes stays
        // at 0, even after two attempts.
        EXPECT_EXIT(startProcessWideSoundSystem(log), ::testing::ExitedWithCode(255),
                    "^" + errorLine(c.reported) + "opens=" + std::to_string(c.opens) + " closes=0\n");
    }
}

// ---- the sound project ----------------------------------------------------------

struct ProjectCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything. They find the
    // project by its relative name in the current working directory.
    void (*prepare)();
    chime::Result reported;
};

// Unlike the failed opens above, these failures come after the device has been opened, so every
// row expects one open and also one close.
TEST_F(SoundSystemTest, UnusableProjectEndsTheProcessAfterReleasingTheEngine) {
    const ProjectCase cases[] = {
        {"missing", [] { std::filesystem::remove("Gemmolia.fev"); }, chime::ERR_FILE_NOTFOUND},
        {"not a project",
         [] {
             std::FILE* f = std::fopen("Gemmolia.fev", "wb");
             std::fputs("RIFF....WAVEfmt this is not a sound project at all", f);
             std::fclose(f);
         },
         chime::ERR_FILE_BAD},
        {"cut short",
         [] { std::filesystem::resize_file("Gemmolia.fev", std::filesystem::file_size("Gemmolia.fev") / 2); },
         chime::ERR_FILE_BAD},
        {"in a folder only",
         [] {
             // The start-up helper passes no project folders by default, so a project that exists
             // only in a subfolder must count as not found.
             std::filesystem::create_directory("sounds");
             std::filesystem::rename("Gemmolia.fev", "sounds/Gemmolia.fev");
         },
         chime::ERR_FILE_NOTFOUND},
        {"without the music",
         [] {
             chime::ProjectData project = gameProject();
             // gameProject() puts the music first, so this removes it and leaves the seven
             // one-shots.
             project.events.erase(project.events.begin());
             writeProject(project);
         },
         chime::ERR_EVENT_NOTFOUND},
        {"music without Time",
         [] {
             chime::ProjectData project = gameProject();
             // The parameters are stored as Density, Time, Start, so index 1 is Time. The row
             // below drops Start with pop_back() for the same reason.
             project.events[0].parameters.erase(project.events[0].parameters.begin() + 1);
             writeProject(project);
         },
         chime::ERR_PARAMETER_NOTFOUND},
        {"music without Start",
         [] {
             chime::ProjectData project = gameProject();
             project.events[0].parameters.pop_back();
             writeProject(project);
         },
         chime::ERR_PARAMETER_NOTFOUND},
        {"parameter names in other capitals",
         [] {
             chime::ProjectData project = gameProject();
             project.events[0].parameters[0].name = "density";
             writeProject(project);
         },
         chime::ERR_PARAMETER_NOTFOUND},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // prepare() is part of the death-test statement, so it runs only in the child and damages
        // the child's own copy of the project. Each row therefore starts from an intact file,
        // whatever the rows before it did.
        EXPECT_EXIT(
            {
                c.prepare();
                startProcessWideSoundSystem(log);
            },
            ::testing::ExitedWithCode(255), "^" + errorLine(c.reported) + "opens=1 closes=1\n");
    }
}

TEST_F(SoundSystemTest, ProcessExitReleasesTheProcessWideSoundSystem) {
    // The child leaves with 3 if the start-up did not complete, which keeps that apart from a
    // clean exit with 0. std::exit() runs the static destructors and then the report registered
    // before them, so closes=1 shows that the release happened during exit.
    EXPECT_EXIT(
        {
            startProcessWideSoundSystem(log);
            if (!log->isOpen || SoundSystem::instance().startParam == nullptr) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^opens=1 closes=1\n");
}

// ---- the start-up check ---------------------------------------------------------

TEST(CheckResult, SuccessReturns) {
    ::testing::internal::CaptureStderr();
    // Getting past this call is half of the test, since a failing code would end the process here.
    checkResult(chime::OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CheckResult, AnyOtherCodeWritesOneLineAndExitsWithMinusOne) {
    // These tests do not use the fixture, whose SetUp sets this flag for the others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const chime::Result codes[] = {chime::ERR_INVALID_PARAM, chime::ERR_FILE_NOTFOUND, chime::ERR_UNSUPPORTED,
                                   chime::ERR_OUTPUT_CREATEBUFFER};
    for (chime::Result code : codes) {
        SCOPED_TRACE(code);
        // The closing "$" demands that nothing follows the line. No device report is registered
        // here, because checkResult() is called without starting a sound system.
        EXPECT_EXIT(checkResult(code), ::testing::ExitedWithCode(255), "^" + errorLine(code) + "$");
    }
    // A code outside the engine's table still gets its line.
    EXPECT_EXIT(checkResult(static_cast<chime::Result>(77)), ::testing::ExitedWithCode(255),
                "^Chime error! \\(77\\) Unknown error\\.\n$");
    // A negative code must keep its sign in the output and get the same fallback text as one above
    // the table.
    EXPECT_EXIT(checkResult(static_cast<chime::Result>(-3)), ::testing::ExitedWithCode(255),
                "^Chime error! \\(-3\\) Unknown error\\.\n$");
}
