// ProcessMemory: the process's resident set, where the system tells it.
// One file a platform: ProcessMemoryLinux.cpp reads /proc, ProcessMemoryOther.cpp
// knows nothing.
#pragma once

namespace kiln::detail {

// The resident set in MiB; -1 where the system does not say.
double residentMiB();

} // namespace kiln::detail
