// AllocationCounter: counts every heap allocation the process makes (all
// threads, every form of operator new), for benchmarks that report
// allocations per frame or per step. Link the executable with the OBJECT
// library bench::allocation_counter, which replaces the global operators.
#pragma once
#include <atomic>

namespace bench {

extern std::atomic<long long> allocationCounter;

// Allocations so far; the difference of two readings is what ran between.
inline long long allocations() { return allocationCounter.load(std::memory_order_relaxed); }

} // namespace bench
