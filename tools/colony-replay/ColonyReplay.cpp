// colony-replay: plays a colony round from a script, headless (no window, no
// audio), and prints its state as JSON lines. Used to record and compare
// scripted games bit for bit. Run with --help for the commands.
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/EffectSounds.h"
#include "platform/kiln/core/Ticks.h"
#include "sim/Colony.h"

namespace {

// Runs a scripted colony round from standard input. main reads one line at a time and hands it to
// run, which splits it into words, checks the arguments and then steps, clicks or prints.
// Malformed input is thrown as a Failure and caught in main, which flushes standard output before
// writing the message. The effects of the steps gather in the shared effectLog until a dump prints
// and empties it, so what a dump shows depends on the commands since the previous one.
constexpr const char* kHelp = R"(usage: colony-replay [--help] < script

Reads commands from standard input, one a line; words are separated by spaces
or tabs, '#' starts a comment, blank lines are ignored. At start the colony is
set up (1280 by 720, no textures) but empty: begin a script with reset.

  seed N        every later reset seeds the random generator with N (an
                unsigned 32-bit value) instead of the tick count; default 0
  reset         starts a round: one cell at the origin, seven spikes
  step N        N colony steps of 1/60 s (0 <= N <= 4294967295)
  frozen N      N frozen steps, as behind the title screen
  click X Y     picks the cell under the world point (X, Y) and slips it;
                prints {"slipped":true} or {"slipped":false}
  clickready    clicks the centre of the first ready cell (not dying, may
                slip, not full-grown); prints the same line as click, false
                when no cell is ready
  play N K      N steps; before every K-th of them (the first included) a
                silent clickready, as a player keeps a round alive (K >= 1)
  stats         one line {"cells":..,"departed":..,"spikes":..,"camera":[X,Y],
                "score":..,"combo":..}, for long rounds
  dump          the whole state as one JSON line (cells, spikes, camera, topY,
                lastSpawnY, score, combo, scoreAccumulator, effects); floats
                are printed with %.9g; "effects" lists the one-shot effects
                the simulation played since the previous dump, in order

The effects kept between two dumps are capped at 1048576 (one byte each); when
more were played, the dump lists the first 1048576 and ends with the extra key
"effectsDropped":N counting the rest, so memory stays bounded however long a
script runs without a dump.

A malformed line (unknown command, missing, extra or non-numeric arguments, a
number out of range, a coordinate that is not finite, a line longer than 4096
characters, a NUL byte) prints one line "line L: reason" on standard error and
exits with status 2. Everything before it has run and been printed. A line's
length does not count its end (LF or CR LF). A line is refused as soon as it
passes 4096 characters or a NUL byte arrives, without reading on to its end. In the reason, bytes of the script other than
printable ASCII are written as \xNN (and a backslash as \\).

When the script cannot be read or the output cannot be written (a full disk),
one line "colony-replay: cannot read the script: ..." or "colony-replay:
cannot write the output: ..." goes to standard error and the status is 1.
)";

// In bytes, without the line end. The number is also spelled out in the help text and in main's
// refusal message, so all three must change together.
constexpr std::size_t kMaxLine = 4096;
// 2^20 = 1048576, the figure the help text quotes.
constexpr std::size_t kMaxEffects = std::size_t{1} << 20;
constexpr float kDt = 1.0f / 60.0f;

// The effects played since the last dump: one byte per effect, an index into
// a table of the distinct paths met so far.
struct EffectLog {
    // An entry's position is its number in played, so entries are only appended. dump empties
    // played but keeps this table, which lets a later record reuse the same indexes.
    std::vector<std::string> paths;
    std::vector<std::uint8_t> played;
    // Counts the effects missing from played, whether the cap or the full path table kept them
    // out.
    std::uint64_t dropped = 0;

    // Looks the path up by its text, not its pointer, and copies a new one into the table. The
    // search is linear, which suits a table of at most 256 entries.
    void record(const char* path) {
        std::size_t index = 0;
        while (index < paths.size() && paths[index] != path) ++index;
        if (index == paths.size()) {
            // Indexes 0 to 255 fit the byte. A 257th path would get index 256, which the cast
            // below would turn into 0, and the dump would print it as the first path.
            if (paths.size() == 256) { // more distinct paths than a byte holds
                ++dropped;
                return;
            }
            paths.emplace_back(path);
        }
        if (played.size() < kMaxEffects)
            played.push_back(static_cast<std::uint8_t>(index));
        else
            ++dropped;
    }
};

EffectLog effectLog;

// One colony step, its effects logged under the events the game plays them as.
void stepAndLog(Colony& colony, bool frozen) {
    // The effects are read right after their own step and before the next one, so the log keeps
    // the order of play.
    colony.step(kDt, frozen);
    for (const sim::Effect effect : colony.effects) effectLog.record(app::effectEventPath(effect));
}

struct Failure {
    // May hold raw words of the script: the thrower neither escapes them nor adds the line number,
    // as main does both when it catches this.
    std::string reason;
};

// Output goes through one buffer per line.
class Line {
public:
    void raw(std::string_view text) { text_.append(text); }
    void number(float value) {
        // Nine significant digits are enough to tell any two floats apart, so equal text means
        // equal values: 0.1f prints as 0.100000001. The longest results, such as -1.17549435e-38,
        // take about 15 characters, so 32 leaves room and n is never a truncated length.
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        text_.append(buffer, static_cast<std::size_t>(n));
    }
    void integer(long long value) { text_.append(std::to_string(value)); }
    void boolean(bool value) { text_.append(value ? "true" : "false"); }
    // The name is written as it stands, without JSON escaping, so it must hold no quote, backslash
    // or control character.
    void key(std::string_view name) {
        text_.push_back('"');
        text_.append(name);
        text_.append("\":");
    }
    // Keeps a long dump from being held in memory whole. It may send out part of a line, so
    // nothing else may print to stdout until end() has written the rest. The result of fwrite is
    // not looked at here: a failure sets the stream's error flag, which main tests after the
    // command.
    void flushIfLong() {
        if (text_.size() > 65536) {
            std::fwrite(text_.data(), 1, text_.size(), stdout);
            text_.clear();
        }
    }
    void end() {
        text_.push_back('\n');
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }

private:
    std::string text_;
};

// One field of a dumped cell or spike: its key and how to read it, as a
// number or as a flag. The tables below are the dump's fields, in order.
template <class T>
struct Field {
    const char* key;
    // Each row sets exactly one of number and flag. array calls flag whenever number is null,
    // without testing it, so a row with neither would call a null pointer. A flag row therefore
    // passes nullptr in this place first.
    float (*number)(const T&) = nullptr;
    bool (*flag)(const T&) = nullptr;
};

// The order and the keys are the output format: moving, renaming or adding a row changes the dumps
// and breaks comparison with recorded ones.
constexpr Field<Cell> kCellFields[] = {
    {"x", [](const Cell& c) { return c.position.x; }},
    {"y", [](const Cell& c) { return c.position.y; }},
    {"dx", [](const Cell& c) { return c.direction.x; }},
    {"dy", [](const Cell& c) { return c.direction.y; }},
    {"growth", [](const Cell& c) { return c.growth; }},
    {"slipTimer", [](const Cell& c) { return c.slipTimer; }},
    {"spreadTimer", [](const Cell& c) { return c.spreadTimer; }},
    {"dyingTimer", [](const Cell& c) { return c.dyingTimer; }},
    {"dying", nullptr, [](const Cell& c) { return c.dying; }},
    {"radius", [](const Cell& c) { return c.radius; }},
    {"reach", [](const Cell& c) { return c.reach; }},
    {"spreadRadius", [](const Cell& c) { return c.spreadRadius; }},
    {"destroyRadius", [](const Cell& c) { return c.destroyRadius; }},
    {"spin", [](const Cell& c) { return c.spin; }},
    {"visible", nullptr, [](const Cell& c) { return c.visible; }},
    {"blinkTimer", [](const Cell& c) { return c.blinkTimer; }},
    {"vanishPlayed", nullptr, [](const Cell& c) { return c.vanishPlayed; }},
};

constexpr Field<Spike> kSpikeFields[] = {
    {"x", [](const Spike& s) { return s.position.x; }},  {"y", [](const Spike& s) { return s.position.y; }},
    {"age", [](const Spike& s) { return s.age; }},       {"angleA", [](const Spike& s) { return s.angleA; }},
    {"angleB", [](const Spike& s) { return s.angleB; }}, {"angleC", [](const Spike& s) { return s.angleC; }},
};

// The items as a JSON array of objects, one key a field.
template <class T, std::size_t N>
void array(Line& out, const std::vector<T*>& items, const Field<T> (&fields)[N]) {
    // Writes only the objects and the commas between them; the caller writes the brackets, so an
    // empty vector gives []. N comes from the table's size, so a new row needs no change here.
    bool first = true;
    for (const T* item : items) {
        if (!first) out.raw(",");
        first = false;
        out.raw("{");
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) out.raw(",");
            out.key(fields[i].key);
            if (fields[i].number != nullptr) {
                out.number(fields[i].number(*item));
            } else {
                out.boolean(fields[i].flag(*item));
            }
        }
        out.raw("}");
        // Between objects, so the buffer outgrows its limit by at most about one object.
        out.flushIfLong();
    }
}

// Printing has a side effect: the effect log is emptied at the end, so two dumps in a row differ
// in their effects even though the colony has not moved.
void dump(const Colony& colony) {
    Line out;
    out.raw("{\"cells\":[");
    array(out, colony.cells, kCellFields);
    out.raw("],\"spikes\":[");
    array(out, colony.spikes, kSpikeFields);
    out.raw("],\"camera\":[");
    out.number(colony.camera.x);
    out.raw(",");
    out.number(colony.camera.y);
    out.raw("],");
    out.key("topY");
    out.number(colony.topY);
    out.raw(",");
    out.key("lastSpawnY");
    out.number(colony.lastSpawnY);
    out.raw(",");
    out.key("score");
    out.integer(colony.score);
    out.raw(",");
    out.key("combo");
    out.integer(colony.combo);
    out.raw(",");
    out.key("scoreAccumulator");
    out.number(colony.scoreAccumulator);
    out.raw(",");
    out.raw("\"effects\":[");
    bool first = true;
    for (std::uint8_t index : effectLog.played) {
        if (!first) out.raw(",");
        first = false;
        out.raw("\"");
        // Written between plain quotes without escaping, so an effect path must need none.
        out.raw(effectLog.paths[index]);
        out.raw("\"");
        out.flushIfLong();
    }
    out.raw("]");
    if (effectLog.dropped > 0) {
        out.raw(",");
        out.key("effectsDropped");
        out.integer(static_cast<long long>(effectLog.dropped));
    }
    out.raw("}");
    out.end();
    // The path table stays, as its indexes remain valid for the effects logged next.
    effectLog.played.clear();
    effectLog.dropped = 0;
}

// Leaves the effect log alone, so a stats line can be added between two dumps without changing
// either.
void stats(const Colony& colony) {
    Line out;
    out.raw("{");
    out.key("cells");
    out.integer(static_cast<long long>(colony.cells.size()));
    out.raw(",");
    out.key("departed");
    out.integer(static_cast<long long>(colony.departed.size()));
    out.raw(",");
    out.key("spikes");
    out.integer(static_cast<long long>(colony.spikes.size()));
    out.raw(",");
    out.raw("\"camera\":[");
    out.number(colony.camera.x);
    out.raw(",");
    out.number(colony.camera.y);
    out.raw("],");
    out.key("score");
    out.integer(colony.score);
    out.raw(",");
    out.key("combo");
    out.integer(colony.combo);
    out.raw("}");
    out.end();
}

bool clickAt(Colony& colony, glm::vec2 at) {
    Cell* cell = colony.pick(at);
    // The null test must come first: a point with no cell under it gives false without calling
    // slip.
    return cell != nullptr && colony.slip(cell);
}

const Cell* firstReady(const Colony& colony) {
    for (const Cell* c : colony.cells)
        if (!c->dying && c->dyingTimer < 1.5f && c->slipTimer >= 3.0f && c->growth < 1.0f) return c;
    return nullptr;
}

// Goes through pick with the cell's centre, as a click command would, so the cell that slips is
// the one pick returns for that point.
bool clickReady(Colony& colony) {
    const Cell* ready = firstReady(colony);
    return ready != nullptr && clickAt(colony, ready->position);
}

void printSlipped(bool slipped) { std::fputs(slipped ? "{\"slipped\":true}\n" : "{\"slipped\":false}\n", stdout); }

std::uint32_t parseCount(std::string_view word, std::string_view what) {
    std::uint64_t value = 0;
    bool digits = !word.empty();
    // Checked before parsing, so an empty word, a sign, a decimal point or trailing letters get
    // the "non-negative integer" message, and only pure digits can reach the range message.
    for (char ch : word) digits = digits && ch >= '0' && ch <= '9';
    if (!digits) throw Failure{std::string(what) + " must be a non-negative integer, not '" + std::string(word) + "'"};
    // Read into 64 bits so that 4294967296 parses and is then refused by the comparison with
    // UINT32_MAX. A number too long even for 64 bits comes back as an error and gets the same
    // message.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value > UINT32_MAX)
        throw Failure{std::string(what) + " out of range (0 to 4294967295): " + std::string(word)};
    return static_cast<std::uint32_t>(value);
}

// A float as std::from_chars reads it. A standard library without the
// floating-point from_chars (the web build's libc++) reads it with strtof,
// having first refused what from_chars would: a '+' sign, leading space and
// hexadecimal.
std::from_chars_result readFloat(std::string_view word, float& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(word.data(), word.data() + word.size(), value);
#else
    // strtof needs a terminating NUL, which a view into the middle of a line does not have.
    const std::string text(word);
    if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])) ||
        text.find_first_of("xX") != std::string::npos)
        return {word.data(), std::errc::invalid_argument};
    // strtof sets errno on a range error but does not clear it on success, so an ERANGE left by an
    // earlier call would otherwise be taken for this word's.
    errno = 0;
    char* end = nullptr;
    const float read = std::strtof(text.c_str(), &end);
    const auto used = end - text.c_str();
    if (used == 0) return {word.data(), std::errc::invalid_argument};
    if (errno == ERANGE) return {word.data() + used, std::errc::result_out_of_range};
    value = read;
    return {word.data() + used, std::errc()};
#endif
}

// Accepts a word only when it is read to its end: "1.5abc" stops after 1.5 and is refused as not a
// number. "inf" and "nan" do parse, so the finiteness test has to follow.
float parseCoordinate(std::string_view word, std::string_view what) {
    float value = 0.0f;
    const auto [end, error] = readFloat(word, value);
    if (error == std::errc::result_out_of_range)
        throw Failure{std::string(what) + " out of the float range: " + std::string(word)};
    if (error != std::errc() || end != word.data() + word.size())
        throw Failure{std::string(what) + " is not a number: '" + std::string(word) + "'"};
    if (!std::isfinite(value)) throw Failure{std::string(what) + " is not finite: " + std::string(word)};
    return value;
}

// The words are views into the line, so they may be used only while its characters live. A CR
// counts as a blank here, even in mid-line.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Blanks at the end of the line leave start at its size, and this test keeps them from
        // adding an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

void expectArguments(const std::vector<std::string_view>& words, std::size_t count) {
    // Needs at least the command word, since an empty vector would wrap round to a huge count. run
    // returns on empty lines before any call.
    const std::size_t given = words.size() - 1;
    if (given == count) return;
    throw Failure{std::string(words[0]) + " takes " + std::to_string(count) +
                  (count == 1 ? " argument, " : " arguments, ") + std::to_string(given) + " given"};
}

void run(Colony& colony, std::string_view line) {
    // Cuts at the first '#' wherever it stands, even inside a word: "step 5#x" runs five steps.
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return;
    const std::string_view command = words[0];

    if (command == "seed") {
        expectArguments(words, 1);
        kiln::setTickCountOverride(parseCount(words[1], "seed"));
    } else if (command == "reset") {
        expectArguments(words, 0);
        colony.reset();
    } else if (command == "step" || command == "frozen") {
        expectArguments(words, 1);
        const std::uint32_t n = parseCount(words[1], "step count");
        const bool frozen = command == "frozen";
        for (std::uint32_t i = 0; i < n; ++i) stepAndLog(colony, frozen);
    } else if (command == "click") {
        expectArguments(words, 2);
        // Both coordinates are parsed before the click, so a bad y leaves the colony untouched.
        const float x = parseCoordinate(words[1], "x");
        const float y = parseCoordinate(words[2], "y");
        printSlipped(clickAt(colony, glm::vec2(x, y)));
    } else if (command == "clickready") {
        expectArguments(words, 0);
        printSlipped(clickReady(colony));
    } else if (command == "play") {
        expectArguments(words, 2);
        const std::uint32_t n = parseCount(words[1], "step count");
        const std::uint32_t every = parseCount(words[2], "click interval");
        // Refused before the first step, since i % every would divide by zero.
        if (every == 0) throw Failure{"click interval must be at least 1"};
        for (std::uint32_t i = 0; i < n; ++i) {
            // "play 5 2" clicks before steps 0, 2 and 4. The result is dropped, so a turn with no
            // ready cell passes without a line of output.
            if (i % every == 0) clickReady(colony);
            stepAndLog(colony, false);
        }
    } else if (command == "stats") {
        expectArguments(words, 0);
        stats(colony);
    } else if (command == "dump") {
        expectArguments(words, 0);
        dump(colony);
    } else {
        throw Failure{"unknown command '" + std::string(command) + "'"};
    }
}

// A script's bytes as they may reach a terminal: printable ASCII stands,
// everything else (control bytes, escape sequences, bytes above 0x7E) and
// the backslash itself are written as \xNN and \\.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed: without the cast, byte 0xE9 would be negative, fail the range test
        // and be formatted as a sign-extended int.
        const auto byte = static_cast<unsigned char>(c);
        // Doubled so that a backslash typed in the script cannot be confused with the start of an
        // escaped byte.
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            // A backslash, x, two hex digits and the NUL: the ESC byte becomes \x1B.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

// The script cannot be read or the output cannot be written: a recording
// that did not reach its file must not look like success.
int streamFailure(const char* what, int error) {
    // errno can be 0 although the stream's error flag is set, and strerror(0) would then describe
    // a success.
    std::fprintf(stderr, "colony-replay: %s: %s\n", what, error != 0 ? std::strerror(error) : "stream error");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "colony-replay: unexpected argument '%s' (see --help)\n", argv[1]);
        return 2;
    }

    // Set before the colony is built, so a tick count read during its construction or setup
    // already gives the fixed value.
    kiln::setTickCountOverride(0u);
    Colony colony;
    colony.setup();

    // The script is streamed a line at a time. A line is refused as soon as
    // it passes kMaxLine or holds a NUL byte, so endless input without a line
    // end (< /dev/zero) ends at once instead of being read forever. The CR of
    // a CR LF line end is not part of the line: a full line may still take
    // one, and it is dropped once the LF (or the end of the script) shows
    // that it ended the line.
    std::string line;
    // One byte over the limit, for the CR that a full line may carry.
    line.reserve(kMaxLine + 1);
    std::uint64_t number = 0;
    for (;;) {
        line.clear();
        // Carries the reason out of the reading loop, so that it is thrown inside the try below
        // and reported like a failed command, with its line number.
        const char* refused = nullptr;
        // An int, so that EOF stays distinct from the byte 0xFF.
        int ch;
        while ((ch = std::getchar()) != EOF && ch != '\n') {
            if (ch == '\0') {
                refused = "line holds a NUL character";
                break;
            }
            // After 4096 characters only a CR gets through, bringing the size to 4097. An LF then
            // ends the line and the CR is dropped, while any other byte finds the size over the
            // limit and is refused.
            if (line.size() > kMaxLine || (line.size() == kMaxLine && ch != '\r')) {
                refused = "line longer than 4096 characters";
                break;
            }
            line.push_back(static_cast<char>(ch));
        }
        if (!refused && !line.empty() && line.back() == '\r') line.pop_back();
        // getchar returns EOF for a read error as well as for the end. Testing this before run
        // keeps a line cut short by an error from being executed.
        if (ch == EOF && std::ferror(stdin)) return streamFailure("cannot read the script", errno);
        // Stops without counting a line when the script ended with an LF. A last line without one
        // is not empty, so it still runs, and the loop ends after it.
        if (ch == EOF && line.empty() && !refused) break;
        // Blank and comment lines count too, so the number matches the script as an editor shows
        // it.
        ++number;
        try {
            if (refused) throw Failure{refused};
            run(colony, line);
        } catch (const Failure& failure) {
            // Flushed first, so the output of the earlier lines is out before the message. If that
            // output cannot be written, the stream error is reported in place of the script's,
            // with status 1.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) return streamFailure("cannot write the output", errno);
            std::fprintf(stderr, "line %llu: %s\n", static_cast<unsigned long long>(number),
                         escaped(failure.reason).c_str());
            return 2;
        }
        // A full disk shows as soon as the buffer goes out, not at the end.
        if (std::ferror(stdout)) return streamFailure("cannot write the output", errno);
        if (ch == EOF) break;
    }
    // The last output may still sit in the stdio buffer, so a write error can first appear here;
    // returning 0 without this check would hide it.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return streamFailure("cannot write the output", errno);
    return 0;
}
