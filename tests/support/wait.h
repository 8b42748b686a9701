#pragma once
// Waiting for a condition in a test instead of sleeping a fixed time.
#include <chrono>
#include <thread>

namespace brisvale::test {

// Polls `condition` every millisecond until it holds (true) or `limit` has passed (false). The
// limit only keeps a broken test from hanging; it is no measure of speed.
template <class Condition>
bool wait_until(const Condition& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace brisvale::test
