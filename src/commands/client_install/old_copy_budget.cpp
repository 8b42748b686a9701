#include "commands/client_install/old_copy_budget.h"

#include "lib/saturating_add.h"

namespace brisvale::client_install {

OldCopyBudget::OldCopyBudget(std::vector<std::uint64_t> bounds) {
    lanes_.reserve(bounds.size());
    for (const std::uint64_t bound : bounds) lanes_.push_back(Lane{bound, 0, 0});
}

bool OldCopyBudget::take(std::size_t file_system, std::uint64_t kept, const std::function<bool()>& give_up,
                         std::chrono::milliseconds poll) {
    std::unique_lock lock(mutex_);
    Lane& lane = lanes_.at(file_system);
    // The cancel flag and the failures of other writers are not told through this lock, so a
    // waiting writer looks at them now and then.
    while (lane.holders > 0 && saturating_add(lane.held, kept) > lane.bound) {
        if (give_up()) return false;
        freed_.wait_for(lock, poll);
    }
    lane.held += kept;
    ++lane.holders;
    return true;
}

void OldCopyBudget::give_back(std::size_t file_system, std::uint64_t kept) {
    {
        std::lock_guard lock(mutex_);
        Lane& lane = lanes_.at(file_system);
        lane.held -= kept;
        --lane.holders;
    }
    freed_.notify_all();
}

}  // namespace brisvale::client_install
