// colony-replay, the real binary: scripted games against recorded traces,
// the same bits at -O0 and -O2, the bounded effect record and every kind of
// malformed script line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs the replay program as a child process through the shell and checks its stdout, stderr and
// exit status. Most scripts go from runScript, which writes them to a temporary file, through
// runWithFile to runCapturing; runShell reaches the same place with a whole command line, for
// pipes and for full, closed or endless streams. The result comes back as an Outcome, whose status
// stays -1 when the shell could not be started or did not exit normally. The tests expect status 0
// for a script that ran through, 1 for a failed stream and 2 for a refused script or option.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// A file that cannot be opened reads as an empty string, which the golden test relies on to notice
// a missing trace. Binary mode keeps CR and NUL bytes as they are.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// mkstemp fills in the X's in place, so the name has to be a writable array. Only the name is
// wanted, so the descriptor is closed at once; the tag is appended to it, and two calls give two
// different paths.
std::string tempPath(const char* tag) {
    char name[] = "/tmp/colony-replay-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name) + tag;
}

// A command line through the shell, its stderr to a file of its own:
// stdout, stderr and the exit status.
Outcome runCapturing(const std::string& command) {
    // The redirection is appended to the end of the command, so in a bare pipeline it would cover
    // the last program only. runShell wraps its pipelines in one sh -c for that reason.
    const std::string errPath = tempPath(".err");
    Outcome run;
    FILE* pipe = popen((command + " 2> '" + errPath + "'").c_str(), "r");
    if (!pipe) return run;
    char buffer[65536];
    // The pipe is drained to its end before pclose; a child with more output than the pipe holds
    // would otherwise be cut off in the middle of writing.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    // The status is the shell's own exit status; an end by a signal has none and is given as -1,
    // which no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    std::remove(errPath.c_str());
    return run;
}

// The paths stand in single quotes and so must not hold one themselves; args is left unquoted, so
// the shell splits it into separate arguments.
Outcome runWithFile(const std::string& binary, const std::string& scriptPath, const std::string& args = "") {
    return runCapturing("'" + binary + "' " + args + " < '" + scriptPath + "'");
}

Outcome runScript(const std::string& binary, const std::string& script, const std::string& args = "") {
    const std::string path = tempPath(".txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it. Binary mode lets scripts carry CR LF ends, NULs and bytes
    // above 0x7F unchanged.
    std::ofstream(path, std::ios::binary) << script;
    Outcome run = runWithFile(binary, path, args);
    std::remove(path.c_str());
    return run;
}

// The first line where two outputs differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb) return "identical";
        // An output that ends before the other counts as a difference too. Both lines are cut to
        // 400 characters, since a dump puts a whole state on one line.
        if (ga != gb || la != lb)
            return "line " + std::to_string(line) + ":\n  got      " + la.substr(0, 400) + "\n  expected " +
                   lb.substr(0, 400);
    }
}

// The parameter is a base name in GOLDEN_DIR: the script is in its .txt and the expected output in
// its .out, so a new trace needs both files and an entry in the list below.
class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, ReplayMatchesTheRecordedTrace) {
    const std::string base = std::string(GOLDEN_DIR) + "/" + GetParam();
    const std::string expected = readFile(base + ".out");
    ASSERT_FALSE(expected.empty()) << base << ".out is missing";
    const Outcome run = runWithFile(REPLAY_BIN, base + ".txt");
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared inside EXPECT_TRUE so that a failure prints the first differing line instead of
    // both whole traces.
    EXPECT_TRUE(run.out == expected) << firstDifference(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Traces, Golden, ::testing::Values("first-slip", "vanish", "chain-spikes", "spawn"),
                         [](const auto& testInfo) {
                             // Test names may hold only letters, digits and underscores, so
                             // "first-slip" is listed as first_slip.
                             std::string name = testInfo.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(OptimisationLevels, GiveTheSameBits) {
    // Long scripted rounds with chains, deaths, spawning and restarts.
    std::string script;
    // 4000000000 lies above the signed 32-bit range but below 2^32 = 4294967296, so it also checks
    // that a seed is not squeezed through a signed int.
    for (const long long seed : {3LL, 17LL, 4000000000LL}) {
        script += "seed " + std::to_string(seed) + "\nreset\n";
        // The second argument of play runs 7, 8, 9, 10, 11 and then starts again at 7. Dumping
        // after each play places a difference near the step where it began.
        for (int i = 0; i < 12; ++i) script += "play 500 " + std::to_string(7 + i % 5) + "\ndump\n";
        script += "frozen 30\nclickready\nstep 100\ndump\n";
    }
    const Outcome o0 = runScript(REPLAY_O0_BIN, script);
    const Outcome o2 = runScript(REPLAY_O2_BIN, script);
    const Outcome built = runScript(REPLAY_BIN, script);
    // Without these two checks, three runs that failed alike or printed next to nothing would
    // compare equal and pass.
    ASSERT_EQ(o0.status, 0) << o0.err;
    ASSERT_GT(o0.out.size(), 10000u);
    EXPECT_TRUE(o0.out == o2.out) << firstDifference(o0.out, o2.out);
    EXPECT_TRUE(o0.out == built.out) << firstDifference(o0.out, built.out);
}

TEST(EffectRecord, IsCappedAndCountsWhatItDropped) {
    // Two dying cells in each other's destroy waves, stepped frozen: their
    // timers stand, so every step plays the destroy effect again.
    const std::string prefix = "seed 11\nreset\nplay 600 10\nplay 600 10\nstep 93\ndump\n";
    // The prefix ends with a dump, and a dump empties the effect record, so the last dump here
    // lists the effects of the ten frozen steps alone.
    const Outcome small = runScript(REPLAY_BIN, prefix + "frozen 10\ndump\n");
    ASSERT_EQ(small.status, 0) << small.err;
    const std::string lastSmall = small.out.substr(small.out.rfind("{\"cells\""));
    // The field is written only when something was dropped, so a short run must not have it.
    EXPECT_EQ(lastSmall.find("effectsDropped"), std::string::npos);

    // Two dumps in a row: the first holds the capped record, the second shows that both the list
    // and the dropped count were cleared.
    const Outcome big = runScript(REPLAY_BIN, prefix + "frozen 1100000\ndump\ndump\n");
    ASSERT_EQ(big.status, 0) << big.err;
    const std::size_t lastDump = big.out.rfind("{\"cells\"");
    // Searching back from one character before the last dump skips that dump and finds the capped
    // one.
    const std::size_t capped = big.out.rfind("{\"cells\"", lastDump - 1);
    const std::string cappedLine = big.out.substr(capped, lastDump - capped);
    const std::size_t dropped = cappedLine.find(",\"effectsDropped\":");
    ASSERT_NE(dropped, std::string::npos);
    // 18 is the length of the searched key with its comma, quotes and colon, so the number starts
    // right there.
    const long long droppedCount = std::atoll(cappedLine.c_str() + dropped + 18);
    std::size_t listed = 0;
    for (std::size_t at = cappedLine.find("\"Gemmolia/"); at != std::string::npos;
         at = cappedLine.find("\"Gemmolia/", at + 1))
        ++listed;
    // The cap is 1048576 entries. The 1100000 steps exceed it even at one effect a step.
    EXPECT_EQ(listed, 1u << 20);
    // Destroys per frozen step, from the small run, times the steps.
    std::size_t perStep = 0;
    for (std::size_t at = lastSmall.find("Destroy"); at != std::string::npos; at = lastSmall.find("Destroy", at + 1))
        ++perStep;
    ASSERT_GT(perStep, 0u);
    // Despite its name perStep is the total over the ten frozen steps, hence the division. With 20
    // destroys counted it gives 2 a step and 2200000 in all, of which 1048576 are listed and
    // 1151424 must be reported as dropped. Since listed counts every kind of effect, the sum also
    // fails if the frozen steps play anything but destroys.
    EXPECT_EQ(static_cast<long long>(listed) + droppedCount, static_cast<long long>(perStep / 10 * 1100000));
    // The next dump starts afresh.
    EXPECT_NE(big.out.find("\"effects\":[]}", lastDump), std::string::npos);
}

// The script takes no step between the clicks, so after the one slip neither the same point, a
// point beside it nor clickready gives another. The reset itself prints nothing.
TEST(Commands, ClickReportsWhetherTheCellSlipped) {
    const Outcome run = runScript(REPLAY_BIN, "reset\nclick 50 50\nclick 0 0\nclick 0 0\nclick -11 0.5\nclickready\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "{\"slipped\":false}\n{\"slipped\":true}\n{\"slipped\":false}\n{\"slipped\":false}\n"
                       "{\"slipped\":false}\n");
}

TEST(Commands, CommentsBlanksAndSpacingAreIgnored) {
    const Outcome plain = runScript(REPLAY_BIN, "seed 8\nreset\nstep 30\ndump\n");
    // Mixes a comment line, blank lines, leading spaces and a tab, a run of spaces, a comment
    // after a command, a CR LF end and a last line with no newline.
    const Outcome noisy = runScript(REPLAY_BIN, "# a round\n\n  seed   8  # the seed\n\treset\r\n\nstep 30\ndump");
    ASSERT_EQ(noisy.status, 0) << noisy.err;
    EXPECT_EQ(plain.out, noisy.out);
}

TEST(Commands, SeedChangesTheRoundAndDefaultsToZero) {
    const Outcome zero = runScript(REPLAY_BIN, "seed 0\nreset\ndump\n");
    const Outcome implicit = runScript(REPLAY_BIN, "reset\ndump\n");
    const Outcome other = runScript(REPLAY_BIN, "seed 1\nreset\ndump\n");
    EXPECT_EQ(zero.out, implicit.out);
    EXPECT_NE(zero.out, other.out);
}

TEST(Commands, HelpListsTheCommands) {
    const Outcome run = runScript(REPLAY_BIN, "", "--help");
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"seed N", "reset", "step N", "frozen N", "click X Y", "clickready", "play N K", "stats",
                             "dump", "effectsDropped"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    // An unknown option ends with the same status as a malformed script.
    EXPECT_EQ(runScript(REPLAY_BIN, "", "--bogus").status, 2);
}

// The line number starts at 1 and counts comments and blank lines too; reason need only occur
// somewhere in the message. The script is a std::string because some cases hold a NUL, where a C
// string would end.
struct BadLine {
    const char* name;
    std::string script;
    int line;
    const char* reason;
};

// Names the case in test listings.
inline std::ostream& operator<<(std::ostream& os, const BadLine& c) { return os << c.name; }

class Malformed : public ::testing::TestWithParam<BadLine> {};

TEST_P(Malformed, StopsWithTheLineNumberAndStatusTwo) {
    const BadLine c = GetParam();
    const Outcome run = runScript(REPLAY_BIN, c.script);
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Nothing of the script reaches the terminal raw: no control byte but
    // the line's end, nothing above 0x7E.
    for (std::size_t i = 0; i + 1 < run.err.size(); ++i) {
        // Where char is signed, a byte such as 0x9B would be negative; the cast keeps the range
        // check and the printed value right. The loop's i + 1 form leaves out the final newline
        // and also copes with an empty message, where size() - 1 would wrap around.
        const auto byte = static_cast<unsigned char>(run.err[i]);
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "raw byte " << int(byte) << " at " << i;
    }
}

// Some cases depend on exact sizes. 4294967296 is 2^32, one above the largest 32-bit unsigned
// value, and 1e39 exceeds the largest float, about 3.4e38. The nul script passes its length, 14,
// because the constructor would otherwise stop at the NUL. The 3000 x's stay under the 4096 limit,
// so the NUL after them is the reason reported. The string with \x9b is split because the hex
// escape would otherwise swallow the 1. Names become test names and so hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    ::testing::Values(
        BadLine{"unknown", "reset\n# fine\n\nstep 1\nfrobnicate\n", 5, "unknown command"},
        BadLine{"missing", "step\n", 1, "takes 1 argument"}, BadLine{"extra", "step 1 2\n", 1, "takes 1 argument"},
        BadLine{"resetExtra", "reset now\n", 1, "takes 0 arguments"},
        BadLine{"dumpExtra", "dump all\n", 1, "takes 0 arguments"},
        BadLine{"negative", "step -1\n", 1, "non-negative integer"},
        BadLine{"text", "frozen ten\n", 1, "non-negative integer"},
        BadLine{"fraction", "step 1.5\n", 1, "non-negative integer"},
        BadLine{"stepTooBig", "step 4294967296\n", 1, "out of range"},
        BadLine{"seedTooBig", "seed 99999999999999999999999\n", 1, "out of range"},
        BadLine{"clickOne", "reset\nclick 1\n", 2, "takes 2 arguments"},
        BadLine{"clickNaN", "click nan 0\n", 1, "not finite"}, BadLine{"clickInf", "click 0 -inf\n", 1, "not finite"},
        BadLine{"clickHuge", "click 1e39 0\n", 1, "out of the float range"},
        BadLine{"clickJunk", "click 0 1x\n", 1, "not a number"}, BadLine{"playZero", "play 10 0\n", 1, "at least 1"},
        BadLine{"longLine", "reset\n" + std::string(5000, ' ') + "dump\n", 2, "longer than 4096"},
        BadLine{"lastLineNoNewline", "reset\nstep 1\nwhat", 3, "unknown command"},
        BadLine{"nul", std::string("reset\nst\0ep 1\n", 14), 2, "NUL"},
        BadLine{"nulAfterALongRun", "reset\nstep 1\n" + std::string(3000, 'x') + std::string(1, '\0'), 3, "NUL"},
        // The bad line's bytes are shown escaped, never sent to the terminal.
        BadLine{"escapeSequence", "reset\nfoo\x1b[2J\x1b]0;owned\x07\n", 2, "'foo\\x1B[2J\\x1B]0;owned\\x07'"},
        BadLine{"deleteAndHighBytes",
                "step \x7f\x9b"
                "1\n",
                1, "'\\x7F\\x9B1'"},
        BadLine{"backslash", "click 0 \\x1B\n", 1, "'\\\\x1B'"},
        BadLine{"controlInAWord", "re\x01set\n", 1, "unknown command 're\\x01set'"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A line may hold 4096 characters whatever it ends with: LF, CR LF or the end
// of the script; its end is not counted. One character more is refused.
TEST(LineLength, TheLimitCountsTheLineWithoutItsEnd) {
    // Pads reset with spaces, which the program ignores, to the exact length asked for. The length
    // must be at least 5, or the subtraction wraps around.
    const auto line = [](std::size_t length) { return "reset" + std::string(length - 5, ' '); };
    // Only a CR directly before the LF or the end of the script belongs to the line's end. In the
    // last case 4095 characters, the inner CR and the space after it make 4097, so the line is
    // refused although its final CR is not counted.
    struct Case {
        const char* name;
        std::string script;
        bool accepted;
    } cases[] = {
        {"4096 and LF", line(4096) + "\nstats\n", true},
        {"4096 and CR LF", line(4096) + "\r\nstats\r\n", true},
        {"4096 and CR at the end of the script", "stats\n" + line(4096) + "\r", true},
        {"4096 at the end of the script", "stats\n" + line(4096), true},
        {"4097 and LF", line(4097) + "\nstats\n", false},
        {"4097 and CR LF", line(4097) + "\r\nstats\r\n", false},
        {"4096, a CR inside, and CR LF", line(4095) + "\r \r\nstats\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runScript(REPLAY_BIN, c.script);
        if (c.accepted) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find("\"cells\":"), std::string::npos) << "the stats line after it ran";
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "line 1: line longer than 4096 characters\n");
        }
    }
}

// The whole command line of a run through the shell: stdout, stderr and the
// status (124 when it had to be stopped after 30 seconds).
Outcome runShell(const std::string& command) { return runCapturing("timeout 30 sh -c '" + command + "'"); }

// Input that never ends a line is refused as soon as it breaks a rule,
// instead of being read for ever.
TEST(EndlessInput, StopsAtTheFirstNulOrAtTheLengthLimit) {
    struct Case {
        const char* name;
        std::string command;
        const char* reason;
    } cases[] = {
        {"zeros", "\"" + std::string(REPLAY_BIN) + "\" < /dev/zero", "line 1: line holds a NUL character\n"},
        {"one endless line", "yes | tr -d \"\\n\" | \"" + std::string(REPLAY_BIN) + "\"",
         "line 1: line longer than 4096 characters\n"},
        {"an endless line after a good one",
         "{ printf \"reset\\n\"; yes; } | tr -d \"\\n\" | \"" + std::string(REPLAY_BIN) + "\"",
         "line 1: line longer than 4096 characters\n"},
        {"zeros after good lines",
         "{ printf \"reset\\nclick 0 0\\n\"; cat /dev/zero; } | \"" + std::string(REPLAY_BIN) + "\"",
         "line 3: line holds a NUL character\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runShell(c.command);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err, c.reason);
    }
}

// A recording that did not reach its file, or a script that could not be
// read, is a failure with a line on standard error, never status 0.
TEST(Streams, AnOutputThatCannotBeWrittenOrAnInputThatCannotBeReadFails) {
    const std::string bin = "\"" + std::string(REPLAY_BIN) + "\"";
    const std::string script = tempPath(".txt");
    std::ofstream(script) << "seed 4\nreset\nclick 0 0\nplay 2000 9\ndump\nstats\ndump\n";
    const std::string shortScript = tempPath(".txt");
    std::ofstream(shortScript) << "reset\nstats\n";
    // Writing to /dev/full fails with "no space left". The third case also has a bad line, yet the
    // lost output is what must be reported, with status 1 and not 2. Where a stream is closed, the
    // expected text stops after the colon and the system's reason is left open, which is why the
    // check below compares prefixes.
    struct Case {
        const char* name;
        std::string command;
        const char* err;
    } cases[] = {
        {"a full disk under a long recording", bin + " < \"" + script + "\" > /dev/full",
         "colony-replay: cannot write the output: No space left on device\n"},
        {"a full disk under one short line", bin + " < \"" + shortScript + "\" > /dev/full",
         "colony-replay: cannot write the output: No space left on device\n"},
        {"a full disk before a bad line", "printf \"reset\\nstats\\nbogus\\n\" | " + bin + " > /dev/full",
         "colony-replay: cannot write the output: No space left on device\n"},
        {"a closed output", bin + " < \"" + shortScript + "\" >&-", "colony-replay: cannot write the output: "},
        {"a folder for input", bin + " < /tmp", "colony-replay: cannot read the script: Is a directory\n"},
        {"a closed input", bin + " <&-", "colony-replay: cannot read the script: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runShell(c.command);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The same scripts to a place that takes them succeed.
    EXPECT_EQ(runShell(bin + " < \"" + script + "\" > /dev/null").status, 0);
    std::remove(script.c_str());
    std::remove(shortScript.c_str());
}

// The plain suite Malformed stays apart from the table's cases, which are registered as
// Table/Malformed. The exact comparison also shows that the dump after the bad line did not run.
TEST(Malformed, OutputBeforeTheBadLineIsKept) {
    const Outcome run = runScript(REPLAY_BIN, "reset\nclick 0 0\nstep x\ndump\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "{\"slipped\":true}\n");
}

} // namespace
