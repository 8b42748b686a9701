#include "commands/client_install/extract_progress.h"

namespace brisvale::client_install {

SharedProgress::SharedProgress(AppHandle& app, std::uint64_t bytes_total, std::chrono::milliseconds interval)
    : app_(app), bytes_total_(bytes_total), interval_(interval), pacer_(0, interval) {}

void SharedProgress::wrote(std::uint64_t bytes, const std::string& entry, bool first) {
    bytes_done_.fetch_add(bytes);
    if (!first && Clock::now().time_since_epoch().count() < next_due_.load()) return;
    std::lock_guard lock(mutex_);
    if (first) current_file_ = entry;
    // Read under the lock, so that of two events the later one carries the larger count.
    const std::uint64_t done = bytes_done_.load();
    if (auto speed = pacer_.due(done)) {
        next_due_.store((Clock::now() + interval_).time_since_epoch().count());
        emit_client_progress(app_, ClientProgress{"extracting", current_file_, done, bytes_total_, *speed});
    }
}

}  // namespace brisvale::client_install
