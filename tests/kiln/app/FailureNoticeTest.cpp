// The kit's failure notices: when a box is shown, how its text is wrapped,
// and what each launch failure tells the player.
#include "platform/kiln/app/FailureBox.h"
#include "platform/kiln/app/LaunchNotices.h"
#include "platform/kiln/app/SdlError.h"
#include "platform/kiln/core/FailureNotice.h"
#include "platform/kiln/core/Resources.h"
#include "tests/support/SaysInOrder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One row of the decision table. A null string stands for an unset variable, which is a different
// case from an empty one.
struct WantedCase {
    const char* noBox;
    const char* videoDriver;
    bool canBeSeen;
    bool wanted;
};

} // namespace

TEST(FailureBox, ShownWhereAPlayerSeesItAndNoScriptWaits) {
    // A box is wanted when it can be seen, noBox is null, empty or "0", and the driver list names
    // neither offscreen nor dummy. One such name is enough even behind a real driver, as
    // "x11,offscreen" shows.
    const WantedCase cases[] = {
        {nullptr, nullptr, true, true},
        {nullptr, nullptr, false, false}, // no display (Linux), a browser page
        {"1", nullptr, true, false},      // tests and headless runs
        {"0", nullptr, true, true},
        {"", nullptr, true, true},
        {nullptr, "offscreen", true, false},
        {nullptr, "dummy", true, false},
        {nullptr, "x11,offscreen", true, false},
        {nullptr, "x11", true, true},
        {nullptr, "windows", true, true},
        {"1", "x11", false, false},
    };
    for (const WantedCase& c : cases) {
        // A std::string can't be built from a null pointer, so unset values are spelled out before
        // the text is joined.
        SCOPED_TRACE(std::string(c.noBox ? c.noBox : "(unset)") + " " + (c.videoDriver ? c.videoDriver : "(unset)") +
                     (c.canBeSeen ? " seen" : " unseen"));
        EXPECT_EQ(kiln::detail::failureBoxWanted(c.noBox, c.videoDriver, c.canBeSeen), c.wanted);
    }
}

namespace {

struct WrapCase {
    const char* what;
    std::string text;
    std::string wrapped;
};

} // namespace

TEST(FailureBox, WrapsLongLinesAtSpacesAndLeavesIndentedOnesWhole) {
    // The expected texts hold for the width of 8 passed below. "aaa bbb" takes 7 characters and "
    // ccc" would make 11, so the newline replaces the space between them; "aaa bbbb" is exactly 8
    // and stays.
    const WrapCase cases[] = {
        {"short lines stay", "one two\nthree\n", "one two\nthree\n"},
        {"a long line breaks at its last space within the width", "aaa bbb ccc ddd", "aaa bbb\nccc ddd"},
        {"exactly the width stays", "aaa bbbb", "aaa bbbb"},
        {"a word longer than the width stands alone", "aaa bbbbbbbbbbbb ccc", "aaa\nbbbbbbbbbbbb\nccc"},
        {"an indented line (a path) is whole", "    /a/very/long/path/name here\nx",
         "    /a/very/long/path/name here\nx"},
        {"blank lines are kept", "a\n\n\nb", "a\n\n\nb"},
        {"nothing", "", ""},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kiln::detail::wrappedForBox(c.text, 8), c.wrapped);
    }
}

namespace {

// A finished notice and the fragments it has to contain. Fragments rather than the full text let
// the wording between them change without touching the table.
struct NoticeCase {
    const char* what;
    std::string notice;
    std::vector<std::string> says; // in this order
};

} // namespace

TEST(LaunchNotices, SayWhatIsWrongAndWhatToDo) {
    // Two resource failures that differ in number and type string, and one plain error. The first
    // two have to be worded as an image or a font with its number, the third has to carry its own
    // message.
    const kiln::ResourceLoadExc image(131, "IMAGE");
    const kiln::ResourceLoadExc font(133, "TTF");
    const std::runtime_error other("the frame went wrong");
    // Some fragments deliberately span a paragraph break. "could not open its window.\n\nUpdate"
    // matches only if an empty reason leaves no "(The system says: )" behind, and the font's
    // fragment likewise leaves no room for an empty file name.
    const NoticeCase cases[] = {
        {"no display", kiln::detail::noDisplayNotice(), {"no display", "Start it from the desktop"}},
        {"no window",
         kiln::detail::noWindowNotice("Failed loading libGL.so.1"),
         {"could not open its window", "(The system says: Failed loading libGL.so.1)", "Update the graphics driver"}},
        {"no window, no reason", kiln::detail::noWindowNotice(""), {"could not open its window.\n\nUpdate"}},
        {"no OpenGL 3.3",
         kiln::detail::noGraphicsNotice("OpenGL 3.3 core", "the driver offers OpenGL 3.0"),
         {"draws with OpenGL 3.3 core", "the driver offers OpenGL 3.0", "Update the graphics driver", "Mesa"}},
        {"a damaged image",
         kiln::detail::hookFailedNotice(image, "/usr/games/quembrite"),
         {"program file is damaged or incomplete: an image inside it (number 131)", "\n    /usr/games/quembrite\n",
          "(Failed to load resource: #131 type: IMAGE)", "reinstall"}},
        {"a damaged font, the program's file unknown",
         kiln::detail::hookFailedNotice(font, ""),
         {"its font inside it (number 133) could not be loaded.\n\n(Failed to load resource: #133 type: TTF)"}},
        {"any other error",
         kiln::detail::hookFailedNotice(other, "C:\\q\\quembrite.exe"),
         {"stopped because of an error", "the frame went wrong", "C:\\q\\quembrite.exe", "Start it again"}},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // back() needs a non-empty string, so this also relies on each notice having some text.
        EXPECT_EQ(c.notice.back(), '\n');
        EXPECT_TRUE(testsupport::saysInOrder(c.notice, c.says));
    }
}

TEST(LaunchNotices, NameTheRunningProgramsFile) {
    // This test program itself.
    const std::string file = kiln::detail::programFile();
    // Tied to the name of the test executable: renaming that target means changing this string
    // too.
    EXPECT_NE(file.find("kiln-app-tests"), std::string::npos) << file;
    // The path has to be absolute, in the Unix form.
    EXPECT_EQ(file.front(), '/');
}

namespace {
// Shared by the tests that install record, which can't carry a target of its own. Each of them
// clears it first, so nothing is left over from an earlier test.
std::vector<std::string> g_shown;
void record(const std::string& text) { g_shown.push_back(text); }
} // namespace

TEST(FailureNotice, GoesToTheShowerInstalledAndNowhereWithoutOne) {
    g_shown.clear();
    // Installing a shower returns the one it replaces, kept here so the test can put it back.
    const kiln::NoticeShower before = kiln::setNoticeShower(record);
    kiln::tellFailure("first");
    kiln::tellFailure("second");
    // Restores the former shower and, by the value handed back, shows that record was in place
    // until now.
    EXPECT_EQ(kiln::setNoticeShower(before), record);
    kiln::tellFailure("unseen");
    EXPECT_EQ(g_shown, (std::vector<std::string>{"first", "second"}));
}

TEST(FailureBox, InstallsItselfForItsLifeAndPutsTheFormerShowerBack) {
    g_shown.clear();
    const kiln::NoticeShower before = kiln::setNoticeShower(record);
    {
        // The constructor takes over from record and the destructor at the end of this block puts
        // record back.
        kiln::detail::FailureBox box;
        // The box's shower is in place; KILN_NO_MESSAGE_BOX=1 keeps it from
        // showing anything in a test, so only the record can tell.
        ::setenv("KILN_NO_MESSAGE_BOX", "1", 1);
        // Has to run while the variable is set, so it stays between setenv and unsetenv.
        kiln::tellFailure("to the box");
        ::unsetenv("KILN_NO_MESSAGE_BOX");
    }
    kiln::tellFailure("to the record again");
    // Two facts in one comparison: the missing first text shows that the box had replaced record,
    // the second that record came back.
    EXPECT_EQ(g_shown, (std::vector<std::string>{"to the record again"}));
    (void)kiln::setNoticeShower(before);
}

namespace {

struct NoteCase {
    const char* error;
    const char* note;
    const char* kept;
};

} // namespace

TEST(SdlError, LosesTheSystemsSuccessTextAtItsEndOnly) {
    // The note goes together with the ": " before it, and only where some text remains: ":
    // Success." is kept whole because nothing would be left. An empty note cuts nothing.
    const NoteCase cases[] = {
        {"Could not create GL context: Success.", "Success.", "Could not create GL context"},
        {"Could not create GL context: The operation completed successfully.", "The operation completed successfully.",
         "Could not create GL context"},
        {"Could not create GL context: Access is denied.", "Success.",
         "Could not create GL context: Access is denied."},
        {"Success.: something else", "Success.", "Success.: something else"},
        {"GLXBadFBConfig", "", "GLXBadFBConfig"},
        {": Success.", "Success.", ": Success."},
        {"", "Success.", ""},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(kiln::detail::withoutTrailingNote(c.error, c.note), c.kept);
    }
    // Linux's SDL quotes no system text: nothing is cut there.
    EXPECT_EQ(kiln::detail::systemSuccessText(), "");
}
