// EnvironmentWindows: Windows' C library has no setenv; _putenv_s is its own,
// and it always overwrites, so a set value is looked for first.
#include "platform/kiln/core/Environment.h"

#include <cstdlib>

namespace kiln {

void setEnvironmentDefault(const char* name, const char* value) {
    if (!std::getenv(name)) _putenv_s(name, value);
}

} // namespace kiln
