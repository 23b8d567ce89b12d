// A library with a thread-local block of its own, loaded at run time: its block is made on the
// first touch, through __tls_get_addr, as a GL driver's are.
#include <cstddef>

namespace {
thread_local char block[24];
}

extern "C" std::size_t qbThreadBlockSize() { return sizeof block; }
extern "C" char* qbTouchThreadBlock() {
    block[0] = 1;
    return block;
}
