// ImageDecode: embedded image files to RGBA pixels, with the images of the
// resource table decoded ahead on threads of their own.
//
// A program loads its images one after the other at start-up, and decoding
// (inflating PNGs, most of them 16-bit) is most of what that costs. The kit
// starts decoding every image of the table, each on a thread, while it opens
// the window; the first image asked for does so too if that has not happened
// for the table in place; asking for one of those then waits for its
// thread instead of decoding it again. The compressed bytes are copied for
// the threads, so a table that goes away early leaves them nothing dangling,
// and a decoded image is handed out only for the very same bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "platform/kiln/gfx/TileForm.h"

namespace kiln::gfx::detail {

struct DecodedImage {
    int width = 0, height = 0;
    bool sixteenBit = false;      // 16 bits a channel, else 8
    std::shared_ptr<void> pixels; // RGBA, rows top to bottom; null when the bytes are no image
    // Worked out with the decoding, so on its thread when decoded ahead:
    // the pixels at 8 bits a channel, as a texture takes them (`pixels`
    // itself for an 8-bit image), and what the picture holds for a tiled
    // layer, from the image's own precision (null when nothing of use).
    std::shared_ptr<const std::uint8_t[]> bytes;
    std::shared_ptr<const TileForm> form;
};

// Decodes `data` now, on this thread.
DecodedImage decodeImage(std::span<const std::uint8_t> data);

// Starts decoding every resource of type `type` in the table on threads (the
// kit calls it while it opens the window, which takes a while).
void decodeAhead(const char* type);

// The image of resource bytes `data` of type `type`: decoded ahead when a
// thread has it, else now. Starts the decoding ahead (once per table).
DecodedImage decodeResourceImage(std::span<const std::uint8_t> data, const char* type);

} // namespace kiln::gfx::detail
