// StartThread, in the browser: the page is built without threads, so the
// engine starts on the game's thread.
#include "platform/chime/Device.h"

namespace chime {

bool startsOnAnotherThread() { return false; }

} // namespace chime
