// ProcessMemory, on Linux: the second figure of /proc/self/statm, in pages.
#include "platform/kiln/core/ProcessMemory.h"

#include <cstdio>

#include <unistd.h>

namespace kiln::detail {

double residentMiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                     : -1;
}

} // namespace kiln::detail
