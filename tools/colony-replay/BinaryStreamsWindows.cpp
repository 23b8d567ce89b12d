// BinaryStreams, on Windows: standard input and output in binary mode, as on
// Linux. The C run-time opens them in text mode, where every '\n' written
// becomes CR LF (and a CR LF read becomes '\n'): the output would not be the
// Linux build's byte for byte. They are switched before main runs.
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

[[maybe_unused]] const bool kBinaryStreams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
}();

} // namespace
