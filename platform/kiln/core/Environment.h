// Environment: setting the process's environment, the same on every system.
#pragma once

namespace kiln {

// Sets the variable `name` to `value` unless it is already set (to anything,
// the empty string included).
void setEnvironmentDefault(const char* name, const char* value);

} // namespace kiln
