// Where the sound system finds its project: the working directory first, as
// always, then each of projectFolders in turn while it is not found; and what
// the player is told when the start-up fails.
#include "SoundTestSupport.h"

#include "audio/StartupNotice.h"
#include "platform/kiln/core/FailureNotice.h"
#include "tests/support/SaysInOrder.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace soundtest;

namespace {

// What a place holds: nothing, the game's project (marked by the top of its
// "Density" range, so a test can tell which one was loaded), or a file that
// is not a project.
enum class Holds { Nothing, Project, Damaged };

// The game's project with "Density" ranging up to `densityTop`.
void writeMarkedProject(const std::string& file, float densityTop) {
    chime::ProjectData project = gameProject();
    project.events[0].parameters[0].maximum = densityTop;
    writeProject(project, file.c_str());
}

void writeDamaged(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF....WAVEfmt this is not a sound project at all", f);
    std::fclose(f);
}

float densityTopOf(SoundSystem& sound) {
    float low = 0.0f, high = 0.0f;
    EXPECT_EQ(sound.densityParam->getRange(&low, &high), chime::OK);
    return high;
}

// Notices are written to standard error after a marker, so that a death
// test's child shows what the player would have read.
void printNotice(const std::string& text) { std::cerr << "notice:\n" << text << std::flush; }

class ProjectSearchTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        std::filesystem::remove("Gemmolia.fev");
        here = (std::filesystem::current_path() / "").string();
        for (const char* name : {"beside", "installed"}) {
            std::filesystem::create_directory(name);
            folders.push_back(here + name + "/");
        }
    }

    // Fills the working directory (0) and the two folders (1, 2); a project
    // at place i is marked with a "Density" top of 10 * (i + 1).
    void fill(const std::vector<Holds>& places) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            const std::string file = (i == 0 ? here : folders[i - 1]) + "Gemmolia.fev";
            if (places[i] == Holds::Project) writeMarkedProject(file, 10.0f * static_cast<float>(i + 1));
            if (places[i] == Holds::Damaged) writeDamaged(file);
        }
    }

    std::string here;
    std::vector<std::string> folders;
};

struct FoundCase {
    const char* what;
    std::vector<Holds> places; // working directory, first folder, second folder
    float densityTop;          // of the project that must be loaded
};

} // namespace

TEST_F(ProjectSearchTest, TheFirstPlaceHoldingTheProjectGivesIt) {
    const FoundCase cases[] = {
        {"the working directory first", {Holds::Project, Holds::Project, Holds::Project}, 10.0f},
        {"the working directory, whatever the folders hold", {Holds::Project, Holds::Damaged, Holds::Damaged}, 10.0f},
        {"beside the program when not in the working directory",
         {Holds::Nothing, Holds::Project, Holds::Damaged},
         20.0f},
        {"the installed folder when in neither", {Holds::Nothing, Holds::Nothing, Holds::Project}, 30.0f},
    };
    for (const FoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file :
             {here + "Gemmolia.fev", folders[0] + "Gemmolia.fev", folders[1] + "Gemmolia.fev"})
            std::filesystem::remove(file);
        fill(c.places);
        SoundSystem sound;
        sound.projectFolders = folders;
        sound.init();
        ASSERT_NE(sound.densityParam, nullptr);
        EXPECT_EQ(densityTopOf(sound), c.densityTop);
    }
}

TEST_F(ProjectSearchTest, WithoutFoldersOnlyTheWorkingDirectoryCounts) {
    fill({Holds::Nothing, Holds::Project, Holds::Project});
    EXPECT_EXIT(startProcessWideSoundSystem(log), ::testing::ExitedWithCode(255),
                "^" + errorLine(chime::ERR_FILE_NOTFOUND));
}

struct RefusedCase {
    const char* what;
    std::vector<Holds> places;
    chime::Result reported;
    int refusedPlace;       // whose file the notice names; -1: none, it lists every place looked in
    bool hereAgain = false; // the working directory is among the folders too (started beside the program)
};

TEST_F(ProjectSearchTest, AFailedSearchEndsTheStartUpAndTellsThePlayerWhereItLooked) {
    const RefusedCase cases[] = {
        {"nowhere", {Holds::Nothing, Holds::Nothing, Holds::Nothing}, chime::ERR_FILE_NOTFOUND, -1},
        // ... each place looked in once
        {"nowhere, started beside the program",
         {Holds::Nothing, Holds::Nothing, Holds::Nothing},
         chime::ERR_FILE_NOTFOUND,
         -1,
         true},
        // The first file found is the one used, even when a later one is good.
        {"damaged in the working directory", {Holds::Damaged, Holds::Project, Holds::Project}, chime::ERR_FILE_BAD, 0},
        {"damaged beside the program", {Holds::Nothing, Holds::Damaged, Holds::Project}, chime::ERR_FILE_BAD, 1},
        {"damaged where installed", {Holds::Nothing, Holds::Nothing, Holds::Damaged}, chime::ERR_FILE_BAD, 2},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The child makes a working directory of its own: the places are
        // told apart by what follows it.
        const std::string dir = "/[^\n]*/soundsys-[^/]+/";
        const char* const names[] = {"", "beside/", "installed/"};
        std::string told;
        if (c.refusedPlace < 0) {
            told = "is missing\\.\n\nIt was looked for in:\n    " + dir +
                   "  \\(the folder the game was started in\\)\n    " + dir + "beside/\n    " + dir + "installed/\n\n";
        } else {
            told = "is damaged:\n\n    " + dir + names[c.refusedPlace] + "Gemmolia\\.fev\n";
        }
        EXPECT_EXIT(
            {
                fill(c.places);
                (void)kiln::setNoticeShower(printNotice);
                std::vector<std::string> tried = folders;
                if (c.hereAgain) tried.insert(tried.begin(), here);
                startProcessWideSoundSystem(log, tried);
            },
            ::testing::ExitedWithCode(255),
            "^" + errorLine(c.reported) + "notice:\nThe game cannot start: [^\n]*" + told +
                "(.|\n)*opens=1 closes=1\n$");
    }
}

// ---- the notices --------------------------------------------------------------

namespace {

struct NoticeCase {
    const char* what;
    audio::StartFailure failure;
    std::vector<std::string> says; // in this order
};

} // namespace

TEST(StartupNotice, SaysWhatIsWrongWithWhichFileAndWhatToDo) {
    const std::vector<std::string> searched = {"/home/ann/", "/opt/q/bin/", "/opt/q/share/games/quembrite/"};
    const std::string file = "/opt/q/bin/Gemmolia.fev";
    const NoticeCase cases[] = {
        {"missing",
         {chime::ERR_FILE_NOTFOUND, audio::StartStep::Project, "", searched},
         {"Gemmolia.fev, is missing", "/home/ann/  (the folder the game was started in)\n", "    /opt/q/bin/\n",
          "    /opt/q/share/games/quembrite/\n", "reinstall"}},
        {"damaged",
         {chime::ERR_FILE_BAD, audio::StartStep::Project, file, searched},
         {"sound file is damaged", file, chime::errorString(chime::ERR_FILE_BAD), "reinstall"}},
        {"cut short while read",
         {chime::ERR_FILE_READ, audio::StartStep::Project, file, searched},
         {"could not be read", file, "reinstall"}},
        {"of another version",
         {chime::ERR_FILE_VERSION, audio::StartStep::Project, file, searched},
         {"another version of the game", file, "reinstall"}},
        {"without the music",
         {chime::ERR_EVENT_NOTFOUND, audio::StartStep::Music, file, searched},
         {"does not hold the game's music", file, "reinstall"}},
        {"without a parameter",
         {chime::ERR_PARAMETER_NOTFOUND, audio::StartStep::Music, file, searched},
         {"does not hold the game's music", file}},
        {"no memory for it", {chime::ERR_MEMORY, audio::StartStep::Project, file, searched}, {"memory", file}},
        {"no sound output",
         {chime::ERR_OUTPUT_INIT, audio::StartStep::Output, "", {}},
         {"its sound could not be started", chime::errorString(chime::ERR_OUTPUT_INIT), "sound device"}},
        {"no engine", {chime::ERR_MEMORY, audio::StartStep::Engine, "", {}}, {"its sound could not be started"}},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = audio::startupNotice(c.failure);
        EXPECT_EQ(text.rfind("The game cannot start: ", 0), 0u) << text;
        EXPECT_TRUE(testsupport::saysInOrder(text, c.says));
    }
}

TEST(CheckResult, TellsThePlayerAfterTheLineAndBeforeTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            (void)kiln::setNoticeShower(printNotice);
            checkResult(chime::ERR_FILE_BAD, "The given notice.\n");
        },
        ::testing::ExitedWithCode(255), "^" + errorLine(chime::ERR_FILE_BAD) + "notice:\nThe given notice\\.\n$");
    // Without a notice of its own, the code's.
    EXPECT_EXIT(
        {
            (void)kiln::setNoticeShower(printNotice);
            checkResult(chime::ERR_OUTPUT_INIT);
        },
        ::testing::ExitedWithCode(255),
        "^" + errorLine(chime::ERR_OUTPUT_INIT) + "notice:\nThe game cannot start: its sound could not be started");
    // Nothing installed to show it: the line alone.
    EXPECT_EXIT(checkResult(chime::ERR_FILE_BAD), ::testing::ExitedWithCode(255),
                "^" + errorLine(chime::ERR_FILE_BAD) + "$");
}
