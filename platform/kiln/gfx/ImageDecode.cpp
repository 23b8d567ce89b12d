// ImageDecode: stb_image behind the textures, and the decoding ahead.
#include "platform/kiln/gfx/ImageDecode.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/core/StartupTrace.h"
#include "platform/kiln/gfx/DecodeThreads.h"
#include "platform/kiln/gfx/PixelConvert.h"

#include <stb_image.h> // its error state is per thread

namespace kiln::gfx::detail {

DecodedImage decodeImage(std::span<const std::uint8_t> data) {
    DecodedImage image;
    // stb_image takes the length as an int, so larger input is turned away, like empty input, with
    // null pixels.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return image;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());
    int channels = 0;
    void* pixels = nullptr;
    if (stbi_is_16_bit_from_memory(bytes, length)) {
        image.sixteenBit = true;
        // The final 4 makes stb_image deliver RGBA whatever the file holds; channels only receives
        // the file's own count.
        pixels = stbi_load_16_from_memory(bytes, length, &image.width, &image.height, &channels, 4);
    } else {
        pixels = stbi_load_from_memory(bytes, length, &image.width, &image.height, &channels, 4);
    }
    // The deleter hands the memory back to stb_image, which allocated it.
    if (pixels != nullptr) image.pixels = std::shared_ptr<void>(pixels, [](void* p) { stbi_image_free(p); });
    if (image.pixels) {
        const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
        if (image.sixteenBit) {
            const auto* wide = static_cast<const std::uint16_t*>(pixels);
            // Taken from the 16-bit values before they are narrowed, so the form keeps their
            // precision.
            image.form = keptForm(tileFormOf(image.width, image.height, wide));
            std::shared_ptr<std::uint8_t[]> narrow(new std::uint8_t[count]);
            unorm16ToUnorm8({wide, count}, {narrow.get(), count});
            image.bytes = std::move(narrow);
        } else {
            const auto* narrow = static_cast<const std::uint8_t*>(pixels);
            image.form = keptForm(tileFormOf(image.width, image.height, narrow));
            // Shares ownership with image.pixels instead of copying, so either pointer alone keeps
            // the pixels alive.
            image.bytes = std::shared_ptr<const std::uint8_t[]>(image.pixels, narrow);
        }
    }
    if (startupTraceOn()) {
        char line[96];
        std::snprintf(line, sizeof line, "image decoded: %dx%d, %d bits, %zu bytes", image.width, image.height,
                      image.sixteenBit ? 16 : 8, data.size());
        startupMark(line);
    }
    return image;
}

namespace {

constexpr std::size_t kMaxAhead = 32; // images decoded ahead of one table, at most

struct Job {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes; // a copy of the file
    std::future<DecodedImage> image;
};

struct Ahead {
    std::mutex mutex;
    // Compared only by address and size, to tell whether the table has changed.
    const Resource* table = nullptr; // the table the jobs were started for
    std::size_t tableSize = 0;
    std::vector<Job> jobs;
};

Ahead& ahead() {
    static Ahead a; // at exit its futures wait for threads still decoding
    return a;
}

// The caller holds a.mutex. The asked image is skipped because the caller goes on to decode it
// itself.
void startAhead(Ahead& a, std::span<const std::uint8_t> asked, const char* type) {
    if (!canDecodeOnThreads()) return; // the page's one thread decodes an image when it is asked for
    const std::span<const Resource> table = resourceTable();
    if (table.data() == a.table && table.size() == a.tableSize) return;
    // Destroying a future from std::async waits for its thread, so this can block until the old
    // decodes finish.
    a.jobs.clear(); // a new table: what was decoded for the old one goes
    // Recorded before the scan, so a table is scanned once even if the loop stops early or starts
    // nothing.
    a.table = table.data();
    a.tableSize = table.size();
    for (const Resource& r : table) {
        if (a.jobs.size() >= kMaxAhead) break;
        if (r.data == nullptr || r.data == asked.data() || r.size == 0 || r.size > static_cast<std::size_t>(INT_MAX))
            continue;
        if (std::strcmp(r.type, type) != 0) continue;
        int w = 0, h = 0, n = 0;
        // Reads only the header, so data that is no image costs no copy and no thread.
        if (!stbi_info_from_memory(r.data, static_cast<int>(r.size), &w, &h, &n)) continue;
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(r.data, r.data + r.size);
        try {
            // The async policy rules out deferred decoding inside get(). The lambda holds its own
            // reference to the bytes, so they outlast the job's removal.
            a.jobs.push_back({bytes, std::async(std::launch::async, [bytes] { return decodeImage(*bytes); })});
        } catch (const std::system_error&) {
            break; // no more threads: the rest are decoded when asked for
        }
    }
}

} // namespace

void decodeAhead(const char* type) {
    Ahead& a = ahead();
    std::lock_guard<std::mutex> lock(a.mutex);
    // Nothing is being asked for yet, so no image is left out.
    startAhead(a, {}, type);
}

DecodedImage decodeResourceImage(std::span<const std::uint8_t> data, const char* type) {
    Ahead& a = ahead();
    // Taken out under the lock but waited for after it, so a slow decode does not hold up other
    // callers.
    std::future<DecodedImage> waiting;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        startAhead(a, data, type);
        for (auto it = a.jobs.begin(); it != a.jobs.end(); ++it) {
            const std::vector<std::uint8_t>& b = *it->bytes;
            // Matched by content, so the same bytes at another address still find their job.
            if (b.size() == data.size() && std::memcmp(b.data(), data.data(), b.size()) == 0) {
                waiting = std::move(it->image);
                // Moved out before the erase, which would otherwise wait for the thread and lose
                // the image. A job serves one request; asking again for the same bytes decodes
                // anew unless a duplicate resource has its own job.
                a.jobs.erase(it);
                break;
            }
        }
    }
    if (waiting.valid()) return waiting.get();
    return decodeImage(data);
}

} // namespace kiln::gfx::detail
