// ProgramFile, in the browser: the page's program has no file of its own.
#include "platform/kiln/app/LaunchNotices.h"

namespace kiln::detail {

std::string programFile() { return {}; }

} // namespace kiln::detail
