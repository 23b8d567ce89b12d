// SdlError, on Linux and in the browser: SDL quotes no system text there.
#include "platform/kiln/app/SdlError.h"

namespace kiln::detail {

std::string systemSuccessText() { return {}; }

} // namespace kiln::detail
