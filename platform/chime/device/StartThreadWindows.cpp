// StartThread, on Windows: the audio start-up (SDL's WASAPI output and the
// COM state under it) belongs to the thread that then uses it, so the engine
// starts on the game's thread.
#include "platform/chime/Device.h"

namespace chime {

bool startsOnAnotherThread() { return false; }

} // namespace chime
