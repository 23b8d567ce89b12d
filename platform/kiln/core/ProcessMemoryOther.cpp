// ProcessMemory, on Windows and in the browser: not measured.
#include "platform/kiln/core/ProcessMemory.h"

namespace kiln::detail {

double residentMiB() { return -1; }

} // namespace kiln::detail
