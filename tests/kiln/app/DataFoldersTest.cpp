// Where a program's data files are looked for beside it and under its prefix.
#include "platform/kiln/app/DataFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct FolderCase {
    const char* programFolder;
    std::vector<std::string> folders;
};

} // namespace

TEST(DataFolders, BesideTheProgramThenUnderItsPrefix) {
    const FolderCase cases[] = {
        // Debian's games, and a prefix of the install rules
        {"/usr/games/", {"/usr/games/", "/usr/share/games/quembrite/", "/usr/share/quembrite/"}},
        {"/home/ann/.local/bin/",
         {"/home/ann/.local/bin/", "/home/ann/.local/share/games/quembrite/", "/home/ann/.local/share/quembrite/"}},
        {"/bin/", {"/bin/", "/share/games/quembrite/", "/share/quembrite/"}},
        // a folder unpacked anywhere has no prefix: only beside the program
        {"/home/ann/Games/quembrite/", {"/home/ann/Games/quembrite/"}},
        {"/tmp/binary/", {"/tmp/binary/"}},
        {"/", {"/"}},
        // Windows' separators are kept
        {"C:\\Games\\Quembrite\\", {"C:\\Games\\Quembrite\\"}},
        {"C:\\Program Files\\bin\\",
         {"C:\\Program Files\\bin\\", "C:\\Program Files\\share\\games\\quembrite\\",
          "C:\\Program Files\\share\\quembrite\\"}},
        // folders named in any script, in UTF-8
        {"/home/анна/ゲーム/bin/",
         {"/home/анна/ゲーム/bin/", "/home/анна/ゲーム/share/games/quembrite/", "/home/анна/ゲーム/share/quembrite/"}},
        // nothing known
        {"", {}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.programFolder);
        EXPECT_EQ(kiln::dataFoldersBeside(c.programFolder, "quembrite"), c.folders);
    }
}

TEST(DataFolders, TheRunningProgramsFolderComesFirst) {
    const std::vector<std::string> folders = kiln::dataFolders("quembrite");
    ASSERT_FALSE(folders.empty());
    // This test program lives in the build's bin/, so its prefix is the build.
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(folders[0], (bin / "").string());
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[1], (bin.parent_path() / "share/games/quembrite/").string());
}
