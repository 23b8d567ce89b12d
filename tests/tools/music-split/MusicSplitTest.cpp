// The sound project in the web page's two parts: put back together they are
// the file, the music's part is exactly the looping layers' data, and the
// engine loads the file with those bytes late; a project whose music is not
// one run of bytes, or that does not load, is refused.
#include <string>
#include <gtest/gtest.h>
#include "tests/chime/ProjectFixtures.h"
#include "platform/chime/project/FileAccess.h"
#include "tools/music-split/MusicSplit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

chime::ProjectEvent effect(const char* path, double frequency) {
    chime::ProjectEvent e;
    e.path = path;
    e.layers = {chime::testing::sineLayer(frequency, 3000, 0.5)};
    return e;
}

chime::ProjectEvent music(const char* path) {
    chime::ProjectEvent m;
    m.path = path;
    m.looping = true;
    m.layers = {chime::testing::loopLayer(0.2, 200.0, 4800), chime::testing::loopLayer(0.1, 400.0, 9600)};
    return m;
}

TEST(MusicSplit, ThePartsAreTheFileAndTheMusicIsTheLoopingLayersData) {
    struct Case {
        const char* what;
        chime::ProjectData project;
    } cases[] = {
        {"the game's events, the music first", chime::testing::gameLikeProject()},
        {"the music between two effects",
         {{effect(chime::testing::kOneShotPaths[0], 500.0), music(chime::testing::kMusicPath),
           effect(chime::testing::kOneShotPaths[1], 700.0)}}},
        {"two musics one after the other",
         {{effect(chime::testing::kOneShotPaths[0], 500.0), music(chime::testing::kMusicPath),
           music("Gemmolia/Music/Other")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = chime::testing::bytesOf(c.project);
        const chime::testing::ProjectFile file(bytes, "music_split");
        musicsplit::Parts parts;
        std::string error;
        ASSERT_TRUE(musicsplit::splitMusic(file.path.c_str(), &parts, &error)) << error;
        ASSERT_FALSE(parts.late.empty());
        EXPECT_EQ(parts.music.size(), parts.late.to - parts.late.from);
        EXPECT_EQ(parts.head.size() + parts.music.size(), bytes.size());
        Bytes together(parts.head.begin(), parts.head.begin() + std::ptrdiff_t(parts.late.from));
        together.insert(together.end(), parts.music.begin(), parts.music.end());
        together.insert(together.end(), parts.head.begin() + std::ptrdiff_t(parts.late.from), parts.head.end());
        EXPECT_EQ(together, bytes);

        // The music's part holds the looping layers' data and nothing else.
        chime::ProjectData p;
        std::vector<chime::SampleSpan> spans;
        int fd = -1;
        ASSERT_EQ(chime::readProjectStreaming(file.path.c_str(), &p, &spans, &fd, nullptr, parts.late), chime::OK);
        chime::closeFile(fd);
        std::size_t n = 0, late = 0, looping = 0;
        for (const chime::ProjectEvent& e : p.events) {
            for (std::size_t i = 0; i < e.layers.size(); ++i, ++n) {
                EXPECT_EQ(spans[n].late, e.looping) << e.path;
                late += spans[n].late ? 1 : 0;
                looping += e.looping ? 1 : 0;
            }
        }
        EXPECT_EQ(late, looping);
    }
}

TEST(MusicSplit, AProjectWithoutMusicIsAllHead) {
    const chime::ProjectData project{{effect(chime::testing::kOneShotPaths[0], 500.0)}};
    const Bytes bytes = chime::testing::bytesOf(project);
    const chime::testing::ProjectFile file(bytes, "music_split");
    musicsplit::Parts parts;
    std::string error;
    ASSERT_TRUE(musicsplit::splitMusic(file.path.c_str(), &parts, &error)) << error;
    EXPECT_TRUE(parts.late.empty());
    EXPECT_TRUE(parts.music.empty());
    EXPECT_EQ(parts.head, bytes);
}

TEST(MusicSplit, RefusesMusicInTwoRunsAndAFileThatDoesNotLoad) {
    const Bytes apart =
        chime::testing::bytesOf({{music(chime::testing::kMusicPath), effect(chime::testing::kOneShotPaths[0], 500.0),
                                  music("Gemmolia/Music/B")}});
    Bytes damaged = chime::testing::bytesOf(chime::testing::gameLikeProject());
    damaged[0] ^= 0xff;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"an effect between two musics", apart, "not one run"},
        {"a damaged file", damaged, "does not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const chime::testing::ProjectFile file(c.bytes, "music_split");
        musicsplit::Parts parts;
        std::string error;
        EXPECT_FALSE(musicsplit::splitMusic(file.path.c_str(), &parts, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

} // namespace
