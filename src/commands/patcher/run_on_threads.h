#pragma once
#include <system_error>
#include <thread>
#include <vector>

namespace brisvale::patcher {

// Runs `worker` on `count` threads, the calling one included, and waits for all of them. A
// thread that cannot be started leaves its share of the work to the others.
template <class Worker>
void run_on_threads(unsigned count, const Worker& worker) {
    std::vector<std::thread> helpers;
    if (count > 1) {
        helpers.reserve(count - 1);
        try {
            for (unsigned t = 1; t < count; ++t) helpers.emplace_back(worker);
        } catch (const std::system_error&) {
        }
    }
    worker();
    for (auto& t : helpers) t.join();
}

}  // namespace brisvale::patcher
