#include "platform/kiln/core/Console.h"

#include <iostream>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/kiln/core/TeeLineBuffer.h"
#endif

namespace kiln {

#ifdef _WIN32
// Made on first use and never destroyed: objects that end at process exit
// (the sound system) may still write to it.
std::ostream& console() {
    static auto* buffer = new TeeLineBuffer(std::cerr.rdbuf(), [](const char* text) { OutputDebugStringA(text); });
    static auto* stream = new std::ostream(buffer);
    return *stream;
}
#else
std::ostream& console() { return std::cerr; }
#endif

} // namespace kiln
