// FirstFrameSignalNone: where no process waits on a descriptor (Windows, a
// browser page), the first frame tells nobody.
#include "platform/kiln/app/FirstFrameSignal.h"

namespace kiln {

void signalFirstFrame() {}

} // namespace kiln
