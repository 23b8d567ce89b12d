// EnvironmentPosix: the C library's setenv, which can leave a set value alone.
#include "platform/kiln/core/Environment.h"

#include <cstdlib>

namespace kiln {

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

} // namespace kiln
