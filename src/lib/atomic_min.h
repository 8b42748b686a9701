#pragma once
// The lowest of the values that threads report, kept in one atomic without a lock (the first
// failure in a fixed order, whichever thread finds it first).
#include <atomic>

namespace brisvale {

// Lowers `slot` to `value` unless it already holds a value as low or lower.
template <class T>
void atomic_min(std::atomic<T>& slot, T value) noexcept {
    T seen = slot.load();
    // A failed exchange reloads `seen`: another thread lowered it, perhaps below `value`.
    while (value < seen && !slot.compare_exchange_weak(seen, value)) {
    }
}

}  // namespace brisvale
