// music-split: writes a sound project's two parts for the web page.
//   music-split PROJECT HEAD MUSIC
// HEAD gets the file without the music's data, MUSIC those data; the
// standard output one line, "FROM TO": where MUSIC's bytes lie in PROJECT.
// Exit status 1, with a line on standard error, when it cannot.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/music-split/MusicSplit.h"

namespace {

bool write(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: music-split PROJECT HEAD MUSIC\n");
        return 2;
    }
    musicsplit::Parts parts;
    std::string error;
    if (!musicsplit::splitMusic(argv[1], &parts, &error)) {
        std::fprintf(stderr, "music-split: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!write(argv[2], parts.head) || !write(argv[3], parts.music)) {
        std::fprintf(stderr, "music-split: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(parts.late.from),
                static_cast<unsigned long long>(parts.late.to));
    return 0;
}
