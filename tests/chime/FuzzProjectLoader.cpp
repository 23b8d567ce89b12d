// fuzz_project_loader: libFuzzer harness for the sound-project loaders. Any
// input must give an error result that names the rule it broke, or a
// project; a project that loads must keep every rule (the writer accepts it)
// and read back unchanged. The streaming loader the game uses, reading the
// same bytes from a file, must give the same result and the same rule. A
// project that loads is played for a moment offline, so its Ogg Vorbis
// layers are decoded too. Every input is also tried with the checksum of each
// Ogg page it holds made good, so that changes reach the Vorbis headers and
// packets behind the checksums.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include "platform/chime/Chime.h"
#include "platform/chime/Device.h"
#include "platform/chime/project/Format.h"
#include "platform/chime/project/OggVorbis.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"

namespace {

// Gives every whole Ogg page in `b` the checksum of what it holds.
void makePagesGood(std::vector<std::uint8_t>& b) {
    for (std::size_t at = 0; at + 27 <= b.size(); ++at) {
        if (std::memcmp(b.data() + at, "OggS", 4) != 0) continue;
        const std::size_t segments = b[at + 26];
        if (at + 27 + segments > b.size()) continue;
        std::size_t n = 27 + segments;
        for (std::size_t k = 0; k < segments; ++k) n += b[at + 27 + k];
        if (at + n > b.size()) continue;
        chime::format::writeU32(b.data() + at + 22, 0);
        chime::format::writeU32(b.data() + at + 22, chime::vorbis::crc32(b.data() + at, n));
    }
}

// The same bytes through the streaming loader, from a file in memory.
chime::Result readStreaming(const std::vector<std::uint8_t>& b, chime::LoadFailure* why) {
    const int file = ::memfd_create("fuzz-project", MFD_CLOEXEC);
    if (file < 0) std::abort();
    if (!b.empty() && ::write(file, b.data(), b.size()) != static_cast<ssize_t>(b.size())) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    chime::ProjectData project;
    std::vector<chime::SampleSpan> spans;
    int fd = -1;
    const chime::Result r = chime::readProjectStreaming(path.c_str(), &project, &spans, &fd, why);
    if (fd >= 0) ::close(fd);
    ::close(file);
    return r;
}

// A project that loaded, played offline: each looping event and the first
// one-shot, a few callbacks' worth.
void play(const std::vector<std::uint8_t>& b, const chime::ProjectData& project) {
    chime::EventSystem* es = nullptr;
    chime::System* sys = nullptr;
    if (chime::EventSystem_Create(&es) != chime::OK || es->getSystemObject(&sys) != chime::OK ||
        sys->setOutput(chime::OUTPUTTYPE_OFFLINE) != chime::OK ||
        es->init(32, chime::INIT_NORMAL, nullptr, chime::EVENT_INIT_NORMAL) != chime::OK ||
        es->loadMemory(b.data(), b.size(), nullptr) != chime::OK)
        std::abort();
    bool oneShot = false;
    for (const chime::ProjectEvent& e : project.events) {
        if (!e.looping && oneShot) continue;
        oneShot = oneShot || !e.looping;
        chime::Event* event = nullptr;
        if (es->getEvent(e.path.c_str(), chime::EVENT_DEFAULT, &event) == chime::OK) (void)event->start();
    }
    std::vector<float> out(2 * 2048);
    for (int i = 0; i < 3; ++i) {
        if (sys->renderOffline(out.data(), 2048) != chime::OK) std::abort();
        (void)es->update();
    }
    es->release();
}

void check(const std::vector<std::uint8_t>& b) {
    chime::ProjectData project;
    chime::LoadFailure why, whyStreaming;
    const chime::Result r = chime::readProject(b.data(), b.size(), &project, &why);
    const chime::Result streaming = readStreaming(b, &whyStreaming);
    if (streaming != r) std::abort();
    if (r != chime::OK) {
        if (why.rule[0] == '\0' || why.offset >= chime::format::kHeaderSize + b.size()) std::abort();
        if (std::strcmp(why.rule, whyStreaming.rule) != 0 || why.offset != whyStreaming.offset) std::abort();
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (chime::writeProject(project, &bytes) != chime::OK) std::abort();
    chime::ProjectData again;
    if (chime::readProject(bytes.data(), bytes.size(), &again) != chime::OK || !(again == project)) std::abort();
    play(b, project);
}

} // namespace

// Offline rendering needs no device: none is made for each engine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    chime::setDeviceFactoryForTesting([] { return chime::createNullDevice(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> b(data, data + size);
    check(b);
    makePagesGood(b);
    if (!std::equal(b.begin(), b.end(), data)) check(b);
    return 0;
}
