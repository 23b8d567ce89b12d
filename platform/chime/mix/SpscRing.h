// SpscRing: a fixed-capacity lock-free queue for exactly one producer thread
// and one consumer thread — the game thread's commands to the mixer and the
// mixer's "instance finished" notes back. Neither side ever blocks, waits or
// allocates: push fails when the ring is full, pop when it is empty.
//
// The indices only grow; the producer owns head_, the consumer owns tail_.
// Each side reads the other's index with acquire and publishes its own with
// release, so an element is fully written before the consumer can see it and
// fully read before the producer may overwrite it.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace chime::detail {

template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the ring's indices must be lock-free");

public:
    // Producer side.
    bool push(const T& value) {
        const std::uint64_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= Capacity) return false;
        slots_[head & (Capacity - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Room for at least n more pushes (the consumer may only add room).
    std::size_t freeSpace() const {
        return Capacity - std::size_t(head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    // Consumer side.
    bool pop(T* value) {
        const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        *value = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    alignas(64) std::atomic<std::uint64_t> head_{0};
    alignas(64) std::atomic<std::uint64_t> tail_{0};
    alignas(64) std::array<T, Capacity> slots_{};
};

} // namespace chime::detail
