#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "lib/atomic_min.h"

namespace brisvale {
namespace {

TEST(AtomicMin, KeepsTheLowestValue) {
    std::atomic<std::size_t> slot{10};
    atomic_min(slot, std::size_t{12});
    EXPECT_EQ(slot.load(), 10u);
    atomic_min(slot, std::size_t{10});
    EXPECT_EQ(slot.load(), 10u);
    atomic_min(slot, std::size_t{3});
    EXPECT_EQ(slot.load(), 3u);
    atomic_min(slot, std::size_t{0});
    EXPECT_EQ(slot.load(), 0u);
}

// Threads that report at once, each a run of values from high to low, the lowest of all on one
// thread only: whatever the interleaving, that one is what stays.
TEST(AtomicMin, TheLowestReportWinsAcrossThreads) {
    constexpr std::size_t kThreads = 8;
    constexpr std::size_t kPerThread = 20000;
    std::atomic<std::size_t> slot{SIZE_MAX};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
            }
            for (std::size_t i = kPerThread; i-- > 0;) atomic_min(slot, 1 + t + i * kThreads);
        });
    }
    go.store(true);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(slot.load(), 1u);
}

}  // namespace
}  // namespace brisvale
