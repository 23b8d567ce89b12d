// DecodeThreadsDesktop: a desktop program has threads to spare.
#include "platform/kiln/gfx/DecodeThreads.h"

namespace kiln::gfx::detail {

bool canDecodeOnThreads() { return true; }

} // namespace kiln::gfx::detail
