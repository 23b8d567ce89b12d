// MusicSplit: finds the run of the music's data with the engine's own
// loader, and checks that the engine loads the project with that run late.
#include "tools/music-split/MusicSplit.h"

#include <algorithm>
#include <cstdio>

#include "platform/chime/project/FileAccess.h"

namespace musicsplit {

namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool readWhole(const char* path, std::vector<std::uint8_t>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok) *out = std::move(bytes);
    return ok;
}

// Loads the project (with `late` held back); its layers' places in file order.
chime::Result load(const char* path, chime::LateRange late, chime::ProjectData* project,
                   std::vector<chime::SampleSpan>* spans, chime::LoadFailure* why) {
    int fd = -1;
    const chime::Result r = chime::readProjectStreaming(path, project, spans, &fd, why, late);
    chime::closeFile(fd);
    return r;
}

} // namespace

bool splitMusic(const char* path, Parts* out, std::string* error) {
    chime::ProjectData project;
    std::vector<chime::SampleSpan> spans;
    chime::LoadFailure why;
    if (chime::Result r = load(path, {}, &project, &spans, &why); r != chime::OK)
        return fail(error, std::string("the project does not load: ") + chime::errorString(r) + " " + why.rule);

    // The layers' data lie in file order, each layer's rounded up to an even
    // number of bytes; the music's run is from its first to the end of its last.
    chime::LateRange late;
    std::size_t n = 0;
    bool inRun = false, runEnded = false;
    for (const chime::ProjectEvent& e : project.events) {
        for (std::size_t i = 0; i < e.layers.size(); ++i, ++n) {
            const chime::SampleSpan& s = spans[n];
            const std::uint64_t end = s.offset + ((s.bytes + 1) & ~std::size_t(1));
            if (!e.looping) {
                if (inRun) runEnded = true;
                continue;
            }
            if (runEnded) return fail(error, "the music's data are not one run: an effect's lie between them");
            if (!inRun) late.from = s.offset;
            if (inRun && s.offset != late.to) return fail(error, "the music's data are not one run");
            late.to = end;
            inRun = true;
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!readWhole(path, &bytes)) return fail(error, "the project cannot be read");
    if (!late.empty()) {
        chime::ProjectData held;
        std::vector<chime::SampleSpan> heldSpans;
        if (chime::Result r = load(path, late, &held, &heldSpans, &why); r != chime::OK)
            return fail(error, std::string("the project does not load with its music late: ") + why.rule);
    }
    out->late = late;
    out->music.assign(bytes.begin() + std::ptrdiff_t(late.from), bytes.begin() + std::ptrdiff_t(late.to));
    out->head.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(late.from));
    out->head.insert(out->head.end(), bytes.begin() + std::ptrdiff_t(late.to), bytes.end());
    return true;
}

} // namespace musicsplit
