// DecodeThreadsWeb: a page built without threads decodes an image when it is
// asked for.
#include <emscripten/threading.h>

#include "platform/kiln/gfx/DecodeThreads.h"

namespace kiln::gfx::detail {

bool canDecodeOnThreads() { return emscripten_has_threading_support() != 0; }

} // namespace kiln::gfx::detail
