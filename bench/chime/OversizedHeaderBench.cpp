// OversizedHeaderBench: what a file whose header claims 500 MB costs the
// streaming loader (the one the game uses) before it is refused. Writes, in
// the temporary folder, a sparse file of 500 MB whose header says so and
// whose section table holds 4096 events of zeros at the start (so the events
// are refused, the first one having no path), loads it with
// readProjectStreaming and prints the result, the rule it broke, the time it
// took and the process's peak resident memory before and after.
//   bench-chime-oversized-header
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include "platform/chime/project/Format.h"
#include "platform/chime/project/ProjectLoader.h"

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main() {
    namespace fmt = chime::format;
    constexpr std::uint32_t kSize = 500u * 1000u * 1000u;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("chime_oversized_" + std::to_string(::getpid()) + ".fev")).string();
    std::vector<std::uint8_t> head(fmt::kHeaderSize, 0);
    std::copy(std::begin(fmt::kMagic), std::end(fmt::kMagic), head.begin());
    fmt::writeU32(head.data() + fmt::kFieldVersion, fmt::kVersion);
    fmt::writeU32(head.data() + fmt::kFieldFileSize, kSize);
    fmt::writeU32(head.data() + fmt::kFieldEventCount, 4096);
    fmt::writeU32(head.data() + fmt::kFieldEventsOffset, fmt::kHeaderSize);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(head.data(), 1, head.size(), f) != head.size() || ::ftruncate(::fileno(f), kSize) != 0) {
        std::fprintf(stderr, "oversized header: cannot write %s\n", path.c_str());
        return 1;
    }
    std::fclose(f);
    const long before = peakKiB();
    const auto t = std::chrono::steady_clock::now();
    chime::ProjectData project;
    std::vector<chime::SampleSpan> spans;
    int fd = -1;
    chime::LoadFailure why;
    const chime::Result r = chime::readProjectStreaming(path.c_str(), &project, &spans, &fd, &why);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    if (fd >= 0) ::close(fd);
    std::filesystem::remove(path);
    std::printf("result %d (%s at byte %llu) in %.0f ms; peak resident memory %ld KiB before the load, %ld KiB after\n",
                int(r), why.rule, static_cast<unsigned long long>(why.offset), ms, before, peakKiB());
    return 0;
}
