// Filling: who keeps the streamed layers' rings filled when the engine plays
// on a device (offline rendering always fills them itself). One source file
// per platform answers, chosen by the build: a reader thread on the desktop,
// the game's frame loop in the browser, which has no threads for it.
#pragma once
#include "platform/chime/mix/Streamer.h"

namespace chime::detail {

Filling deviceFilling();

} // namespace chime::detail
