// Filling on the desktop: the streamer's own reader thread reads and decodes
// ahead of the mixer.
#include "platform/chime/mix/Filling.h"

namespace chime::detail {

Filling deviceFilling() { return Filling::ReaderThread; }

} // namespace chime::detail
