// ProjectFileReadTest: reading a sound project from a file — the header is
// checked against the file's real size before the rest is allocated or read,
// so a large file that is no project (or says another size) costs 80 bytes of
// reading; missing, special and changing files give their own results.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include "platform/chime/project/Format.h"
#include "platform/chime/project/ProjectLoader.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

namespace fmt = chime::format;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

class ProjectFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("chime_read_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of `size` bytes (sparse beyond what is written) that starts with `head`.
    std::string file(const char* name, const std::vector<std::uint8_t>& head, std::uint64_t size) {
        const fs::path p = dir_ / name;
        {
            std::ofstream out(p, std::ios::binary);
            out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        }
        fs::resize_file(p, size);
        return p.string();
    }

    fs::path dir_;
};

// The header of a valid project, re-stamped with another size.
std::vector<std::uint8_t> headerSaying(std::uint32_t size) {
    std::vector<std::uint8_t> b = testing::bytesOf(testing::gameLikeProject(8));
    b.resize(fmt::kHeaderSize);
    fmt::writeU32(b.data() + fmt::kFieldFileSize, size);
    return b;
}

TEST_F(ProjectFileRead, TheHeaderIsCheckedAgainstTheFilesRealSize) {
    constexpr std::uint64_t k500MB = 500ull * 1000 * 1000;
    const std::vector<std::uint8_t> garbage(fmt::kHeaderSize, 0x5A);
    std::vector<std::uint8_t> version2 = headerSaying(std::uint32_t(k500MB));
    fmt::writeU32(version2.data() + fmt::kFieldVersion, 2);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> head;
        std::uint64_t size;
        Result expected;
        const char* rule;
    };
    const Case cases[] = {
        {"500 MB of garbage", garbage, k500MB, ERR_FILE_BAD, "header: not a sound project"},
        {"a header saying 1 KB on 500 MB", headerSaying(1000), k500MB, ERR_FILE_BAD, "header: fileSize differs"},
        {"a header saying 500 MB on 1 KB", headerSaying(std::uint32_t(k500MB)), 1000, ERR_FILE_BAD,
         "header: fileSize differs"},
        {"an older version", version2, k500MB, ERR_FILE_VERSION, "header: a format version"},
        {"shorter than a header", {'C', 'H', 'I', 'M', 'E'}, 5, ERR_FILE_BAD, "file: shorter than"},
        {"empty", {}, 0, ERR_FILE_BAD, "file: shorter than"},
        {"above 512 MiB", headerSaying(0), limits::kMaxFileSize + 1, ERR_FILE_TOOLARGE, "file: larger than"},
    };
    for (const Case& c : cases) {
        const std::string path = file("case.fev", c.head, c.size);
        FileBytes bytes;
        LoadFailure why;
        EXPECT_EQ(readProjectBytes(path.c_str(), &bytes, &why), c.expected) << c.what;
        EXPECT_EQ(bytes.data(), nullptr) << c.what << ": nothing was read into memory";
        EXPECT_EQ(std::string(why.rule).rfind(c.rule, 0), 0u) << c.what << ": " << why.rule;
        ProjectData out;
        EXPECT_EQ(readProjectFile(path.c_str(), &out), c.expected) << c.what;
    }
}

// 0 when the file is refused as no project with only 128 MB of address
// space left to the process; run in a child, which it leaves limited.
int readWithLittleRoom(const std::string& path) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages == 0) return 100;
    const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
    const rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 101;
    FileBytes bytes;
    return readProjectBytes(path.c_str(), &bytes) == ERR_FILE_BAD ? 0 : 1;
}

TEST_F(ProjectFileRead, GarbageIsRefusedWithoutRoomForItsSize) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
    const std::string path = file("garbage.fev", std::vector<std::uint8_t>(4096, 0xA5), 500ull * 1000 * 1000);
    // Read whole, the file would not fit (ERR_MEMORY); its header alone refuses it.
    EXPECT_EXIT(std::_Exit(readWithLittleRoom(path)), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProjectFileRead, AProjectFileIsReadWhole) {
    const std::vector<std::uint8_t> bytes = testing::bytesOf(testing::gameLikeProject(300));
    const std::string path = file("good.fev", bytes, bytes.size());
    FileBytes read;
    ASSERT_EQ(readProjectBytes(path.c_str(), &read), OK);
    ASSERT_EQ(read.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.data()));

    // One byte more or less than its header says: refused before the body.
    for (const std::uint64_t size : {std::uint64_t(bytes.size()) - 1, std::uint64_t(bytes.size()) + 1}) {
        const std::string cut = file("cut.fev", bytes, size);
        FileBytes none;
        LoadFailure why;
        EXPECT_EQ(readProjectBytes(cut.c_str(), &none, &why), ERR_FILE_BAD) << size;
        EXPECT_EQ(why.offset, fmt::kFieldFileSize) << size;
    }
}

TEST_F(ProjectFileRead, MissingAndSpecialFilesHaveTheirOwnResults) {
    FileBytes bytes;
    EXPECT_EQ(readProjectBytes((dir_ / "absent.fev").c_str(), &bytes), ERR_FILE_NOTFOUND);
    EXPECT_EQ(readProjectBytes((dir_ / "absent" / "deeper.fev").c_str(), &bytes), ERR_FILE_NOTFOUND);
    EXPECT_EQ(readProjectBytes(dir_.c_str(), &bytes), ERR_FILE_READ) << "a directory";
    EXPECT_EQ(readProjectBytes("/dev/zero", &bytes), ERR_FILE_READ) << "a device that never ends";
    EXPECT_EQ(readProjectBytes(nullptr, &bytes), ERR_INVALID_PARAM);
    EXPECT_EQ(readProjectBytes("x", nullptr), ERR_INVALID_PARAM);
}

} // namespace
} // namespace chime
