// DecodeFigure: the web build's figure of bench-chime-decode, for Node (the
// browser's WebAssembly engine): every Ogg Vorbis layer of a sound project
// decoded as the streamer's filler decodes it, one second of each after a
// second to warm up, ten times, and the milliseconds of one core per second
// of music printed (the median, the fastest and the slowest).
//   node build-web/wasm/bin/bench-chime-decode-figure.js build/bin/Gemmolia.fev
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/chime/DecodeStems.h"

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "Gemmolia.fev";
    auto stems = decodebench::openStems(path);
    if (stems.empty()) {
        std::fprintf(stderr, "decode figure: no Ogg Vorbis layers in %s\n", path);
        return 1;
    }
    decodebench::decode(stems, 1.0);
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        const auto t = std::chrono::steady_clock::now();
        if (decodebench::decode(stems, 1.0) == 0) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%zu layers: %.2f ms of one core per second of music (median of 10; %.2f to %.2f), %.2f %% of a core\n",
                stems.size(), ms[5], ms.front(), ms.back(), ms[5] / 10.0);
    return 0;
}
