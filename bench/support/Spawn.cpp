// Spawn: fork, exec and wait4 for the start-up benchmarks.
#include "bench/support/Spawn.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

SpawnResult spawnToExit(const std::filesystem::path& program, const std::filesystem::path& workingDirectory) {
    SpawnResult r;
    // The child writes a byte to the pipe once its first frame is presented.
    int frame[2] = {-1, -1};
    if (pipe2(frame, O_CLOEXEC) != 0) {
        r.error = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        r.error = std::string("fork: ") + std::strerror(errno);
        close(frame[0]);
        close(frame[1]);
        return r;
    }
    if (pid == 0) {
        setenv("KILN_EXIT_AFTER_FIRST_FRAME", "1", 1);
        const int frameFd = dup(frame[1]); // without close-on-exec: the program keeps it
        if (frameFd >= 0) setenv("KILN_FIRST_FRAME_FD", std::to_string(frameFd).c_str(), 1);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(frame[1]);
    char byte = 0;
    ssize_t got = 0;
    do {
        got = read(frame[0], &byte, 1); // a byte at the first frame, or the end when the child exits
    } while (got < 0 && errno == EINTR);
    if (got == 1) r.frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(frame[0]);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) {
        r.error = std::string("wait4: ") + std::strerror(errno);
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = program.string() + " ended with status " + std::to_string(status) + " (is a display available?)";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace bench
