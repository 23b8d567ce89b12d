// AllocationCounter: the replaced global operators new and delete. This file
// must be in exactly one translation unit of an executable (the OBJECT
// library bench::allocation_counter sees to that).
//
// The sized and array forms all end in malloc and free, which GCC cannot see
// through when it inlines them.
#include "bench/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace bench {
std::atomic<long long> allocationCounter{0};
}

void* operator new(std::size_t size) {
    bench::allocationCounter.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
