// ProjectFormatTest: the sound-project writer and loader — a round trip gives
// the same project back, the writer refuses projects that break a rule, and
// the loader refuses every damaged file of a table (and every truncation of
// a small valid file) with an error result. Run under AddressSanitizer too,
// so a read outside the bytes fails the test.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include "platform/chime/project/Format.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"
#include "tests/chime/ProjectFixtures.h"

namespace chime {
namespace {

using testing::bytesOf;
using testing::gameLikeProject;
namespace fmt = chime::format;

// NaN gives false in every ordered comparison, so a check of the form "refuse when below the
// minimum or above the maximum" would let it pass. The tables therefore try it on volumes, initial
// values, point values and gains of their own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity still compares in order: a range of 0 to infinity has its minimum below its maximum,
// and an infinite last point lies above the one before it. Refusing it takes a test for finite
// values besides the one for order.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A small valid project: a one-shot without curves, and a music event with
// two parameters, two layers (one stereo) and three curves.
ProjectData smallProject() {
    // The damage tables below count on this exact content: record numbers, string offsets, frame
    // counts and point values are written into their cases. Changing an event, layer, curve or
    // point here means checking those cases again.
    ProjectData p;
    ProjectEvent shot;
    shot.path = "a/b";
    // Five mono frames of 16 bits make 10 bytes of samples. This is layer 0 of the file.
    shot.layers = {testing::sineLayer(1000, 5, 0.5)};
    // Stealing the oldest instance is valid just with an instance limit that is not 0, so these
    // two settings belong together. The writer case that sets maxInstances to 0 and leaves atLimit
    // as it is breaks that rule.
    shot.playLimits.maxInstances = 3;
    shot.playLimits.atLimit = LimitBehaviour::StealOldest;
    shot.playLimits.minIntervalMs = 80;
    ProjectEvent music;
    music.path = "m";
    music.looping = true;
    music.volume = 0.5f;
    // The order gives the indices that curves use: "x" is 0 and "y" is 1, so 2 is the first index
    // that names no parameter. The range of "y" starts below zero, so negative values go through
    // the round trip as well.
    music.parameters = {{"x", 0.0f, 2.0f, 1.0f}, {"y", -1.0f, 1.0f, 0.0f}};
    // Four stereo frames are 8 interleaved samples. Taking one away leaves 7, which is the half
    // frame that the writer has to refuse.
    ProjectLayer a = testing::sineLayer(500, 4, 0.3, 2);
    a.gain = 0.75f;
    // The first curve has two points on "x", the second a lone point on "y". A lone point has no
    // neighbour to be compared with, so its value needs a check that does not come from the order
    // of points; the damage table tries NaN and infinity there.
    a.curves = {{0, {{0.0f, 0.0f}, {2.0f, 1.0f}}}, {1, {{0.5f, 1.0f}}}};
    ProjectLayer b = testing::sineLayer(700, 3, 0.3);
    // Only the stated rate changes; the three samples were computed at 48000 Hz. That is enough
    // here, as these tests compare data and play nothing, and it puts a second sample rate into
    // the round trip.
    b.sampleRate = 44100;
    b.curves = {{1, {{-1.0f, 1.0f}, {0.0f, 0.5f}, {1.0f, 0.0f}}}};
    music.layers = {a, b};
    // The one-shot comes first, so it owns layer 0 and the music owns layers 1 and 2. Tests reach
    // them as events[0] and events[1].
    p.events = {shot, music};
    return p;
}

// Writes a project, reads it back, compares the two and writes the result again. The empty project
// is the edge case: it has no records at all and must still give a file that loads.
TEST(ProjectFormat, RoundTripGivesTheSameProject) {
    for (const ProjectData& p : {smallProject(), gameLikeProject(), ProjectData{}}) {
        const std::vector<std::uint8_t> bytes = bytesOf(p);
        // bytesOf reports a failed write but still returns, so this stops the test before an empty
        // buffer goes to the reader.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.size() % 4, 0u);
        ProjectData back;
        ASSERT_EQ(readProject(bytes.data(), bytes.size(), &back), OK);
        EXPECT_EQ(back, p);
        // Equal projects must give equal bytes, so nothing outside the project's content, such as
        // unset padding, may reach the file.
        EXPECT_EQ(bytesOf(back), bytes) << "writing is deterministic";
    }
}

TEST(ProjectFormat, RoundTripThroughAFile) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // one another's file.
    const auto path = std::filesystem::temp_directory_path() / ("chime_rt_" + std::to_string(::getpid()) + ".fev");
    const ProjectData p = gameLikeProject();
    ASSERT_EQ(writeProjectFile(p, path.c_str()), OK);
    ProjectData back;
    EXPECT_EQ(readProjectFile(path.c_str(), &back), OK);
    EXPECT_EQ(back, p);
    std::filesystem::remove(path);
    // The same path is read again after its removal, so the missing file is the one thing that
    // differs from the read that succeeded.
    EXPECT_EQ(readProjectFile(path.c_str(), &back), ERR_FILE_NOTFOUND);
    // A directory exists but cannot be read as a file, so its result differs from that of a
    // missing path.
    EXPECT_EQ(readProjectFile(std::filesystem::temp_directory_path().c_str(), &back), ERR_FILE_READ);
}

// A case takes a fresh valid project, changes it in memory and expects the writer to refuse it.
// The loader has its own table further down, since damaged bytes can also break rules that a
// ProjectData cannot express, such as overlapping sections.
TEST(ProjectFormat, WriterRefusesProjectsThatBreakARule) {
    struct Case {
        const char* what;
        std::function<void(ProjectData&)> breakIt;
    };
    // The return type has to be spelled out: without it the lambda would return a copy of the
    // event, the changes would be lost and the writer would accept the untouched project.
    auto music = [](ProjectData& p) -> ProjectEvent& { return p.events[1]; };
    const Case cases[] = {
        {"empty path", [](ProjectData& p) { p.events[0].path.clear(); }},
        {"duplicate path", [&](ProjectData& p) { music(p).path = p.events[0].path; }},
        {"control character in path", [](ProjectData& p) { p.events[0].path = "a\nb"; }},
        {"path of 256 bytes", [](ProjectData& p) { p.events[0].path.assign(256, 'a'); }},
        {"no layers", [](ProjectData& p) { p.events[0].layers.clear(); }},
        {"17 layers", [](ProjectData& p) { p.events[0].layers.resize(17, p.events[0].layers[0]); }},
        {"volume above 16", [](ProjectData& p) { p.events[0].volume = 16.5f; }},
        {"instance limit above the pool", [](ProjectData& p) { p.events[0].playLimits.maxInstances = 1025; }},
        {"interval above a minute", [](ProjectData& p) { p.events[0].playLimits.minIntervalMs = 60001; }},
        {"steal oldest without a limit", [](ProjectData& p) { p.events[0].playLimits.maxInstances = 0; }},
        {"unknown limit behaviour", [](ProjectData& p) { p.events[0].playLimits.atLimit = LimitBehaviour(2); }},
        {"NaN volume", [](ProjectData& p) { p.events[0].volume = kNaN; }},
        {"3 channels", [](ProjectData& p) { p.events[0].layers[0].channels = 3; }},
        {"rate below 8000", [](ProjectData& p) { p.events[0].layers[0].sampleRate = 7999; }},
        {"no samples", [](ProjectData& p) { p.events[0].layers[0].samples.clear(); }},
        {"half a stereo frame", [&](ProjectData& p) { music(p).layers[0].samples.pop_back(); }},
        {"negative gain", [](ProjectData& p) { p.events[0].layers[0].gain = -0.1f; }},
        {"17 parameters",
         [&](ProjectData& p) {
             // The old parameters go first, so that the count is exactly 17. The curves on
             // parameters 0 and 1 still point at existing ones, and the names "pa" to "pq" are all
             // different, which leaves the count as the broken rule.
             music(p).parameters.clear();
             for (int i = 0; i < 17; ++i) music(p).parameters.push_back({std::string{'p', char('a' + i)}, 0, 1, 0});
         }},
        {"duplicate parameter", [&](ProjectData& p) { music(p).parameters[1].name = "x"; }},
        {"minimum equals maximum", [&](ProjectData& p) { music(p).parameters[0].maximum = 0.0f; }},
        {"infinite maximum", [&](ProjectData& p) { music(p).parameters[0].maximum = kInf; }},
        {"NaN initial", [&](ProjectData& p) { music(p).parameters[0].initial = kNaN; }},
        {"curve on a missing parameter", [&](ProjectData& p) { music(p).layers[0].curves[0].parameter = 2; }},
        {"curve without points", [&](ProjectData& p) { music(p).layers[0].curves[0].points.clear(); }},
        {"points out of order",
         [&](ProjectData& p) {
             // The points at -1, 0 and 1 become 1, 0 and -1: still finite and all different, but
             // falling where a curve must rise.
             std::swap(music(p).layers[1].curves[0].points[0], music(p).layers[1].curves[0].points[2]);
         }},
        {"two points at one value", [&](ProjectData& p) { music(p).layers[1].curves[0].points[1].value = -1.0f; }},
        {"NaN point value", [&](ProjectData& p) { music(p).layers[0].curves[0].points[1].value = kNaN; }},
        {"infinite point gain", [&](ProjectData& p) { music(p).layers[0].curves[0].points[1].gain = kInf; }},
        {"65 points",
         [&](ProjectData& p) {
             // A reference, so that the points of the project itself are replaced and not those of
             // a copy.
             auto& pts = music(p).layers[0].curves[0].points;
             pts.clear();
             // The values rise from 0 to 64 and the gains are 1, so order and finiteness hold and
             // only the number of points is wrong. That they run past the range of "x" (0..2) is
             // allowed: the game-like project has such a curve too.
             for (int i = 0; i < 65; ++i) pts.push_back({float(i), 1.0f});
         }},
    };
    for (const Case& c : cases) {
        ProjectData p = smallProject();
        c.breakIt(p);
        // Filled beforehand, so that the check for emptiness shows the writer clearing its output
        // when it refuses, not just leaving it alone.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(writeProject(p, &bytes), ERR_INVALID_PARAM) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
}

// -- Damaged files ----------------------------------------------------------------

std::uint32_t get(const std::vector<std::uint8_t>& b, std::size_t at) { return fmt::readU32(b.data() + at); }
// Overwrites four bytes in place, so the file keeps its length and the size in its header stays
// true. There is no bounds check: `at + 4` must not pass the end of `b`.
void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { fmt::writeU32(b.data() + at, v); }
// Writes the float as it is, NaN and infinity included, which is how the cases get values into a
// file that the writer would refuse.
void putF(std::vector<std::uint8_t>& b, std::size_t at, float v) { fmt::writeF32(b.data() + at, v); }

// Offsets of records in smallProject()'s file.
std::size_t eventAt(const std::vector<std::uint8_t>& b, int i) {
    // The start of the section is read from the header of `b` itself, so the offset must be taken
    // before a case damages that header field. The same holds for the four functions below.
    return get(b, fmt::kFieldEventsOffset) + std::size_t(i) * fmt::kEventSize;
}
// Records are numbered through the whole file, not per event. The one-shot has no parameters, so 0
// is "x" and 1 is "y" of the music.
std::size_t parameterAt(const std::vector<std::uint8_t>& b, int i) {
    return get(b, fmt::kFieldParametersOffset) + std::size_t(i) * fmt::kParameterSize;
}
// Layer 0 is the one-shot's (5 mono frames), layer 1 the music's stereo one (4 frames) and layer 2
// its mono one (3 frames).
std::size_t layerAt(const std::vector<std::uint8_t>& b, int i) {
    return get(b, fmt::kFieldLayersOffset) + std::size_t(i) * fmt::kLayerSize;
}
// Curves 0 and 1 belong to layer 1, on "x" and "y"; curve 2 belongs to layer 2, on "y".
std::size_t curveAt(const std::vector<std::uint8_t>& b, int i) {
    return get(b, fmt::kFieldCurvesOffset) + std::size_t(i) * fmt::kCurveSize;
}
// Points 0 and 1 are those of curve 0, point 2 is the lone point of curve 1, and points 3 to 5 are
// those of curve 2, at -1, 0 and 1.
std::size_t pointAt(const std::vector<std::uint8_t>& b, int i) {
    return get(b, fmt::kFieldPointsOffset) + std::size_t(i) * fmt::kPointSize;
}

Result load(const std::vector<std::uint8_t>& bytes, ProjectData* out, LoadFailure* why = nullptr) {
    // A copy of exactly the file's size, so AddressSanitizer sees any read past it.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes. The array itself is not null even at length 0, so the cut at 0 reaches the loader as
    // an empty file and not as a missing buffer.
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return readProject(exact.get(), bytes.size(), out, why);
}

// Cuts the file at every length from 0 to one byte less than whole. Just the failure is checked,
// not which result it gives, since the rule that refuses a cut may depend on where it falls.
TEST(ProjectLoader, RefusesEveryTruncation) {
    const std::vector<std::uint8_t> bytes = bytesOf(smallProject());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        ProjectData out;
        // One event put in beforehand acts as a marker: a loader that cleared or partly filled its
        // output before failing would change the count.
        out.events.resize(1);
        EXPECT_NE(load(cut, &out), OK) << "cut at " << n;
        EXPECT_EQ(out.events.size(), 1u) << "left untouched on failure";
    }
}

// A case damages a copy of one good file and names the result it expects: ERR_FILE_VERSION for
// another format version, ERR_FILE_BAD for broken content. The output must stay empty, so nothing
// read before the damage was found may show.
TEST(ProjectLoader, RefusesDamagedFiles) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        Result expected;
    };
    // The huge values are there for arithmetic that wraps: in 32 bits an offset of 0xFFFFFFFC plus
    // a size of 8 gives 4, which looks like a place inside the file. Values off by one or two test
    // the exact limits instead.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 'X'; }, ERR_FILE_BAD},
        {"version 1", [](Bytes& b) { put(b, fmt::kFieldVersion, 1); }, ERR_FILE_VERSION},
        {"version 2", [](Bytes& b) { put(b, fmt::kFieldVersion, 2); }, ERR_FILE_VERSION},
        {"version 3", [](Bytes& b) { put(b, fmt::kFieldVersion, 3); }, ERR_FILE_VERSION},
        {"version 5", [](Bytes& b) { put(b, fmt::kFieldVersion, 5); }, ERR_FILE_VERSION},
        {"version 0", [](Bytes& b) { put(b, fmt::kFieldVersion, 0); }, ERR_FILE_VERSION},
        {"file size one more", [](Bytes& b) { put(b, fmt::kFieldFileSize, std::uint32_t(b.size() + 1)); },
         ERR_FILE_BAD},
        {"trailing byte", [](Bytes& b) { b.push_back(0); }, ERR_FILE_BAD},
        {"header flags", [](Bytes& b) { put(b, fmt::kFieldFlags, 1); }, ERR_FILE_BAD},
        {"header reserved", [](Bytes& b) { put(b, fmt::kFieldReserved, 1); }, ERR_FILE_BAD},
        {"event count huge", [](Bytes& b) { put(b, fmt::kFieldEventCount, 0xFFFFFFFFu); }, ERR_FILE_BAD},
        {"event count one more", [](Bytes& b) { put(b, fmt::kFieldEventCount, 3); }, ERR_FILE_BAD},
        {"event count one less", [](Bytes& b) { put(b, fmt::kFieldEventCount, 1); }, ERR_FILE_BAD},
        {"parameter count beyond the section", [](Bytes& b) { put(b, fmt::kFieldParameterCount, 3); }, ERR_FILE_BAD},
        {"point count huge", [](Bytes& b) { put(b, fmt::kFieldPointCount, 0xFFFFFFFFu); }, ERR_FILE_BAD},
        {"data size two more", [](Bytes& b) { put(b, fmt::kFieldDataSize, get(b, fmt::kFieldDataSize) + 2); },
         ERR_FILE_BAD},
        {"data size two less", [](Bytes& b) { put(b, fmt::kFieldDataSize, get(b, fmt::kFieldDataSize) - 2); },
         ERR_FILE_BAD},
        {"data size huge", [](Bytes& b) { put(b, fmt::kFieldDataSize, 0xFFFFFFFEu); }, ERR_FILE_BAD},
        {"strings size huge", [](Bytes& b) { put(b, fmt::kFieldStringsSize, 0xFFFFFFF0u); }, ERR_FILE_BAD},
        {"events section misaligned",
         [](Bytes& b) { put(b, fmt::kFieldEventsOffset, get(b, fmt::kFieldEventsOffset) + 2); }, ERR_FILE_BAD},
        {"events section inside the header", [](Bytes& b) { put(b, fmt::kFieldEventsOffset, 40); }, ERR_FILE_BAD},
        {"samples past the end", [](Bytes& b) { put(b, fmt::kFieldDataOffset, std::uint32_t(b.size())); },
         ERR_FILE_BAD},
        {"samples offset near 2^32", [](Bytes& b) { put(b, fmt::kFieldDataOffset, 0xFFFFFFFCu); }, ERR_FILE_BAD},
        {"points over curves", [](Bytes& b) { put(b, fmt::kFieldPointsOffset, get(b, fmt::kFieldCurvesOffset)); },
         ERR_FILE_BAD},
        {"layers overlap parameters",
         [](Bytes& b) { put(b, fmt::kFieldLayersOffset, get(b, fmt::kFieldParametersOffset) + 4); }, ERR_FILE_BAD},
        {"strings over samples", [](Bytes& b) { put(b, fmt::kFieldStringsOffset, get(b, fmt::kFieldDataOffset)); },
         ERR_FILE_BAD},
        {"empty section with an offset",
         [](Bytes& b) {
             // The small project has no empty section, so this case swaps the whole file for that
             // of an empty project. With an event count of 0, even offset 80, just past the
             // header, must be refused.
             Bytes c = bytesOf(ProjectData{});
             put(c, fmt::kFieldEventsOffset, 80);
             b = c;
         },
         ERR_FILE_BAD},
        {"unterminated strings",
         [](Bytes& b) {
             // The end is a position in the file: the start of the strings block plus its size.
             // With every zero byte in the block replaced, no string ends inside it, and the
             // loader must notice this at the block's end instead of searching on in the bytes
             // behind.
             const std::size_t end = get(b, fmt::kFieldStringsOffset) + get(b, fmt::kFieldStringsSize);
             for (std::size_t i = get(b, fmt::kFieldStringsOffset); i < end; ++i)
                 if (b[i] == 0) b[i] = 'z';
         },
         ERR_FILE_BAD},
        {"path offset at the block's end", [](Bytes& b) { put(b, eventAt(b, 0), get(b, fmt::kFieldStringsSize)); },
         ERR_FILE_BAD},
        {"path offset huge", [](Bytes& b) { put(b, eventAt(b, 0), 0xFFFFFFFFu); }, ERR_FILE_BAD},
        {"path pointing at a terminator", [](Bytes& b) { put(b, eventAt(b, 0), 3); }, ERR_FILE_BAD},
        {"control character in a path", [](Bytes& b) { b[get(b, fmt::kFieldStringsOffset)] = 0x07; }, ERR_FILE_BAD},
        {"two events with one path", [](Bytes& b) { put(b, eventAt(b, 1), get(b, eventAt(b, 0))); }, ERR_FILE_BAD},
        {"unknown event flag", [](Bytes& b) { put(b, eventAt(b, 0) + fmt::kEventFlags, 4); }, ERR_FILE_BAD},
        {"event's first layer wrong", [](Bytes& b) { put(b, eventAt(b, 1) + 16, 0); }, ERR_FILE_BAD},
        {"event with no layers", [](Bytes& b) { put(b, eventAt(b, 0) + 20, 0); }, ERR_FILE_BAD},
        {"event layer count huge", [](Bytes& b) { put(b, eventAt(b, 1) + 20, 0xFFFFFFFFu); }, ERR_FILE_BAD},
        {"event parameter count past the total", [](Bytes& b) { put(b, eventAt(b, 1) + 12, 3); }, ERR_FILE_BAD},
        {"NaN volume", [](Bytes& b) { putF(b, eventAt(b, 0) + 24, kNaN); }, ERR_FILE_BAD},
        {"event reserved", [](Bytes& b) { put(b, eventAt(b, 0) + fmt::kEventReserved, 1); }, ERR_FILE_BAD},
        {"instance limit above the pool",
         [](Bytes& b) { put(b, eventAt(b, 0) + fmt::kEventMaxInstances, limits::kMaxInstancesPerEvent + 1); },
         ERR_FILE_BAD},
        {"interval above a minute",
         [](Bytes& b) { put(b, eventAt(b, 0) + fmt::kEventMinIntervalMs, limits::kMaxStartIntervalMs + 1); },
         ERR_FILE_BAD},
        {"steal oldest without a limit",
         [](Bytes& b) { put(b, eventAt(b, 1) + fmt::kEventFlags, fmt::kEventLooping | fmt::kEventStealOldest); },
         ERR_FILE_BAD},
        {"parameter minimum above maximum", [](Bytes& b) { putF(b, parameterAt(b, 0) + 4, 3.0f); }, ERR_FILE_BAD},
        {"parameter maximum infinite", [](Bytes& b) { putF(b, parameterAt(b, 0) + 8, kInf); }, ERR_FILE_BAD},
        {"parameter initial NaN", [](Bytes& b) { putF(b, parameterAt(b, 1) + 12, kNaN); }, ERR_FILE_BAD},
        {"two parameters with one name", [](Bytes& b) { put(b, parameterAt(b, 1), get(b, parameterAt(b, 0))); },
         ERR_FILE_BAD},
        {"layer with 3 channels", [](Bytes& b) { put(b, layerAt(b, 1) + fmt::kLayerChannels, 3); }, ERR_FILE_BAD},
        {"layer rate zero", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerSampleRate, 0); }, ERR_FILE_BAD},
        {"layer of an unknown encoding", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerEncoding, 3); },
         ERR_FILE_BAD},
        {"16-bit layer marked ADPCM", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerEncoding, 1); }, ERR_FILE_BAD},
        {"layer with no frames", [](Bytes& b) { put(b, layerAt(b, 0) + fmt::kLayerFrameCount, 0); }, ERR_FILE_BAD},
        {"layer frames one more than its bytes",
         [](Bytes& b) {
             // The frame count goes from 5 to 6 while the byte count stays 10. Six mono frames of
             // 16 bits need 12 bytes, so the two fields contradict each other.
             put(b, layerAt(b, 0) + fmt::kLayerFrameCount, get(b, layerAt(b, 0) + fmt::kLayerFrameCount) + 1);
         },
         ERR_FILE_BAD},
        {"layer bytes past the data",
         [](Bytes& b) {
             // Both fields change together: 4 mono frames of 16 bits are 8 bytes, so they agree.
             // The layer really has 3 frames in 6 bytes and is the last one, so the refusal has to
             // come from comparing its end with the end of the data.
             put(b, layerAt(b, 2) + fmt::kLayerFrameCount, 4);
             put(b, layerAt(b, 2) + fmt::kLayerByteCount, 8);
         },
         ERR_FILE_BAD},
        {"layer frames huge", [](Bytes& b) { put(b, layerAt(b, 2) + fmt::kLayerFrameCount, 0xFFFFFFFFu); },
         ERR_FILE_BAD},
        {"layer byte count huge", [](Bytes& b) { put(b, layerAt(b, 2) + fmt::kLayerByteCount, 0xFFFFFFFEu); },
         ERR_FILE_BAD},
        {"layer samples overlap the previous layer", [](Bytes& b) { put(b, layerAt(b, 2) + fmt::kLayerFirstByte, 0); },
         ERR_FILE_BAD},
        {"layer curve count huge", [](Bytes& b) { put(b, layerAt(b, 1) + fmt::kLayerCurveCount, 0xFFFFFFFFu); },
         ERR_FILE_BAD},
        {"layer infinite gain", [](Bytes& b) { putF(b, layerAt(b, 1) + fmt::kLayerGain, kInf); }, ERR_FILE_BAD},
        {"layer flags", [](Bytes& b) { put(b, layerAt(b, 1) + fmt::kLayerFlags, 1); }, ERR_FILE_BAD},
        {"curve on a missing parameter", [](Bytes& b) { put(b, curveAt(b, 0), 2); }, ERR_FILE_BAD},
        {"curve with no points", [](Bytes& b) { put(b, curveAt(b, 1) + 8, 0); }, ERR_FILE_BAD},
        {"curve point count huge", [](Bytes& b) { put(b, curveAt(b, 2) + 8, 0xFFFFFFFFu); }, ERR_FILE_BAD},
        {"curve's first point wrong", [](Bytes& b) { put(b, curveAt(b, 1) + 4, 0); }, ERR_FILE_BAD},
        {"NaN first point value", [](Bytes& b) { putF(b, pointAt(b, 0), kNaN); }, ERR_FILE_BAD},
        {"NaN value of a lone point", [](Bytes& b) { putF(b, pointAt(b, 2), kNaN); }, ERR_FILE_BAD},
        {"infinite value of a lone point", [](Bytes& b) { putF(b, pointAt(b, 2), kInf); }, ERR_FILE_BAD},
        {"NaN point gain", [](Bytes& b) { putF(b, pointAt(b, 3) + 4, kNaN); }, ERR_FILE_BAD},
        {"negative point gain", [](Bytes& b) { putF(b, pointAt(b, 3) + 4, -1.0f); }, ERR_FILE_BAD},
        {"points out of order", [](Bytes& b) { putF(b, pointAt(b, 4), 5.0f); }, ERR_FILE_BAD},
    };
    const std::vector<std::uint8_t> good = bytesOf(smallProject());
    {
        ProjectData ok;
        // Without this, a good file that failed to load for some other reason would let the
        // ERR_FILE_BAD cases pass without testing their damage.
        ASSERT_EQ(load(good, &ok), OK) << "the undamaged file loads";
    }
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        c.damage(b);
        ProjectData out;
        EXPECT_EQ(load(b, &out), c.expected) << c.what;
        EXPECT_TRUE(out.events.empty()) << c.what;
    }
}

// Checks the explanation beside the result: the start of the rule's sentence and the offset of the
// record blamed. A record is named by its start, not by the damaged field in it: a wrong rate in
// layer 2 gives the offset of layer 2.
TEST(ProjectLoader, SaysWhichRecordBrokeWhichRule) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* rule;                               // the sentence's start
        // It is called with the bytes after the damage, so it may only depend on header fields the
        // damage left alone. The overlap case overwrites the points offset and therefore reads the
        // curves offset.
        std::function<std::size_t(const Bytes&)> where; // the offset it names
    };
    // Turns a fixed offset into such a function. The number is captured by value, because the
    // function is called long after `at` has returned.
    auto at = [](std::size_t n) { return [n](const Bytes&) { return n; }; };
    // The record blamed is the one where the rule first fails. Point 4 set to -5 is not above
    // point 3 at -1, so point 4 is named; a value that is too large there would first show at
    // point 5.
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[3] = 'X'; }, "header: not a sound project", at(0)},
        {"version 2", [](Bytes& b) { put(b, fmt::kFieldVersion, 2); }, "header: a format version",
         at(fmt::kFieldVersion)},
        {"file size field", [](Bytes& b) { put(b, fmt::kFieldFileSize, 80); }, "header: fileSize differs",
         at(fmt::kFieldFileSize)},
        {"sections overlap", [](Bytes& b) { put(b, fmt::kFieldPointsOffset, get(b, fmt::kFieldCurvesOffset)); },
         "header: two sections overlap", [](const Bytes& b) { return std::size_t(get(b, fmt::kFieldCurvesOffset)); }},
        {"second event's layers", [](Bytes& b) { put(b, eventAt(b, 1) + fmt::kEventFirstLayer, 0); },
         "event: layers do not follow", [](const Bytes& b) { return eventAt(b, 1); }},
        {"event interval", [](Bytes& b) { put(b, eventAt(b, 0) + fmt::kEventMinIntervalMs, 60001); },
         "event: interval above", [](const Bytes& b) { return eventAt(b, 0); }},
        {"parameter range", [](Bytes& b) { putF(b, parameterAt(b, 1) + fmt::kParameterMinimum, 5.0f); },
         "parameter: range", [](const Bytes& b) { return parameterAt(b, 1); }},
        {"layer rate", [](Bytes& b) { put(b, layerAt(b, 2) + fmt::kLayerSampleRate, 7999); }, "layer: sample rate",
         [](const Bytes& b) { return layerAt(b, 2); }},
        {"curve parameter", [](Bytes& b) { put(b, curveAt(b, 2) + fmt::kCurveParameter, 9); },
         "curve: parameter not one of its event's", [](const Bytes& b) { return curveAt(b, 2); }},
        {"point order", [](Bytes& b) { putF(b, pointAt(b, 4) + fmt::kPointValue, -5.0f); }, "point: value not above",
         [](const Bytes& b) { return pointAt(b, 4); }},
        {"point gain", [](Bytes& b) { putF(b, pointAt(b, 1) + fmt::kPointGain, 17.0f); }, "point: gain",
         [](const Bytes& b) { return pointAt(b, 1); }},
        {"layer flags", [](Bytes& b) { put(b, layerAt(b, 1) + fmt::kLayerFlags, 1); }, "layer: flags not 0",
         [](const Bytes& b) { return layerAt(b, 1); }},
    };
    const Bytes good = bytesOf(smallProject());
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        ProjectData out;
        LoadFailure why;
        EXPECT_NE(load(b, &out, &why), OK) << c.what;
        // rfind with position 0 can match only at the very start, so this asks whether the
        // sentence begins with the given words. The rest of the sentence can change without
        // breaking the test.
        EXPECT_EQ(std::string(why.rule).rfind(c.rule, 0), 0u) << c.what << ": " << why.rule;
        EXPECT_EQ(why.offset, c.where(b)) << c.what;
    }
    // Holds values no load has set, so that a loader writing to the reason on success, even just
    // to clear it, would be noticed.
    LoadFailure untouched{"before", 7};
    ProjectData out;
    ASSERT_EQ(load(good, &out, &untouched), OK);
    EXPECT_STREQ(untouched.rule, "before") << "a file that loads leaves the reason alone";
}

TEST(ProjectLoader, RefusesEveryHeaderFieldSetToAllOnes) {
    const std::vector<std::uint8_t> good = bytesOf(smallProject());
    // Starts behind the magic and goes through the header in steps of 4 bytes, one 32-bit field at
    // a time. The results differ, as the version field has its own, so the test asks only for a
    // failure.
    for (std::uint32_t field = fmt::kFieldVersion; field < fmt::kHeaderSize; field += 4) {
        std::vector<std::uint8_t> b = good;
        put(b, field, 0xFFFFFFFFu);
        ProjectData out;
        EXPECT_NE(load(b, &out), OK) << "field at " << field;
    }
}

TEST(ProjectLoader, RefusesOversizedInputBeforeReadingIt) {
    // The size alone decides: the loader must not touch the (tiny) buffer.
    std::uint8_t one = 0;
    ProjectData out;
    // The stated size is one byte above the limit while the buffer holds a single byte, so reading
    // at any other index would leave the buffer, which AddressSanitizer reports.
    EXPECT_EQ(readProject(&one, std::size_t(limits::kMaxFileSize) + 1, &out), ERR_FILE_TOOLARGE);
    // A null pointer with length 0 counts as an empty file and so as bad content. With length 4 it
    // promises bytes that are not there, which is the caller's error and gives ERR_INVALID_PARAM,
    // as does a missing output.
    EXPECT_EQ(readProject(nullptr, 0, &out), ERR_FILE_BAD);
    EXPECT_EQ(readProject(nullptr, 4, &out), ERR_INVALID_PARAM);
    EXPECT_EQ(readProject(&one, 1, nullptr), ERR_INVALID_PARAM);
}

} // namespace
} // namespace chime
