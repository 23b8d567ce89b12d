// Spawn: runs a program to its exit and measures it, for the start-up
// benchmarks: the wall time from spawn to exit and the child's peak resident
// set. Kit applications started this way quit after their first presented
// frame (KILN_EXIT_AFTER_FIRST_FRAME=1), and tell when it was presented by
// writing a byte to the descriptor named in KILN_FIRST_FRAME_FD.
#pragma once
#include <filesystem>
#include <string>

namespace bench {

struct SpawnResult {
    bool ok = false;         // it ran and exited with status 0
    double seconds = 0;      // wall time from fork to its end
    double frameSeconds = 0; // wall time from fork to its first presented frame; 0 when it never said
    double peakRssMiB = 0;   // the child's peak resident set (wait4's ru_maxrss)
    std::string error;       // why it is not ok
};

// Runs `program` once, without arguments, with KILN_EXIT_AFTER_FIRST_FRAME=1,
// KILN_FIRST_FRAME_FD set to the write end of a pipe, and its standard output
// discarded, and waits for it. With a
// `workingDirectory` the child runs there (give `program` as an absolute
// path then); otherwise it runs where we do.
SpawnResult spawnToExit(const std::filesystem::path& program, const std::filesystem::path& workingDirectory = {});

} // namespace bench
