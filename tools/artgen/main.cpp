// quembrite-artgen: paints every image of the game and its icons.
//
//   quembrite-artgen <outdir>              writes the images into <outdir> (icons in <outdir>/icons)
//   quembrite-artgen --preview <outdir>    writes preview-*.png: the images as the game shows them
//
// The output is the same, byte for byte, on every run; the images in
// resources/ are this program's output.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/kiln/png/PngWrite.h"
#include "tools/artgen/Artwork.h"
#include "tools/artgen/Preview.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool preview = argc == 3 && std::string(argv[1]) == "--preview";
    if (argc != 2 && !preview) {
        std::fprintf(stderr, "usage: %s <outdir>\n       %s --preview <outdir>\n", argv[0], argv[0]);
        return 2;
    }
    try {
        const fs::path out = argv[argc - 1];
        const auto all = artgen::makeAll();
        if (preview) {
            fs::create_directories(out);
            artgen::writePreviews(all, out.string());
            return 0;
        }
        fs::create_directories(out / "icons");
        for (const auto& art : all) {
            const auto samples = art.canvas.quantise(art.bits, art.alphaLimit);
            const std::string path = (out / art.file).string();
            if (!kiln::writeFile(path, kiln::encodePng(art.canvas.width(), art.canvas.height(), art.bits, samples)))
                throw std::runtime_error("cannot write " + path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quembrite-artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
