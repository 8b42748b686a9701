#pragma once
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace brisvale::patcher {

// Runs `worker` on `count` threads, the calling one included, and waits for all of them. A
// thread that cannot be started (none left, or no memory for one) leaves its share of the work
// to the others. An exception that leaves a worker never ends the process: the threads are all
// waited for, then the first such exception is thrown again on the calling thread.
template <class Worker>
void run_on_threads(unsigned count, const Worker& worker) {
    std::exception_ptr first_failure;
    std::atomic_flag failed = ATOMIC_FLAG_INIT;
    auto guarded = [&]() noexcept {
        try {
            worker();
        } catch (...) {
            // Keeping the exception allocates nothing: it is already made.
            if (!failed.test_and_set()) first_failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        if (count > 1) helpers.reserve(count - 1);
        for (unsigned t = 1; t < count; ++t) helpers.emplace_back(guarded);
    } catch (...) {
        // Leaving here instead would destroy threads that still run, which ends the process.
    }
    guarded();
    for (auto& t : helpers) t.join();
    if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace brisvale::patcher
