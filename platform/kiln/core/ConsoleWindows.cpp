// Console, on Windows: every line to standard error and to the system's debug
// output, which a GUI program started from Explorer has instead of a console.
#include "platform/kiln/core/Console.h"

#include <iostream>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/kiln/core/TeeLineBuffer.h"

namespace kiln {

// Made on first use and never destroyed: objects that end at process exit
// (the sound system) may still write to it.
std::ostream& console() {
    static auto* buffer = new TeeLineBuffer(std::cerr.rdbuf(), [](const char* text) { OutputDebugStringA(text); });
    static auto* stream = new std::ostream(buffer);
    return *stream;
}

} // namespace kiln
