// StartThread, on Linux: the engine may start on any thread.
#include "platform/chime/Device.h"

namespace chime {

bool startsOnAnotherThread() { return true; }

} // namespace chime
