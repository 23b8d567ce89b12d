// Filling in the browser: the page has no thread for a reader, so the game's
// update makes the rings' spans, a slice each frame. The project file lives
// in memory there: nothing it reads waits for storage.
#include "platform/chime/mix/Filling.h"

namespace chime::detail {

Filling deviceFilling() { return Filling::FrameLoop; }

} // namespace chime::detail
