#pragma once
// The cancel request of one kind of long-running work, shared by the command that asks for it and
// the threads that do the work.
#include <atomic>
#include <cstdint>

#include "lib/bridge/command_spec.h"

namespace brisvale {

// A process-wide request to stop a family's long-running work (a base-client install, a patch
// run). The family's cancel command sets it on the window thread; a new run clears it as it
// starts, so that a cancel aimed at an earlier run does not stop it; the run's loops, workers and
// transfers poll it and end with the family's "operation cancelled by user". Every read and write
// is atomic, so any thread may use it.
class CancelFlag {
public:
    bool load() const noexcept { return set_.load(); }
    void store(bool set) noexcept {
        if (set) asked_.fetch_add(1);
        set_.store(set);
    }

    // For work of the family that does not clear the flag as it starts (clearing it would take a
    // cancel away from a run going on beside it) yet stops on a cancel given while it runs: a
    // cancel left from earlier, still set, must not stop it. It takes a mark as it starts and
    // asks whether a cancel came since.
    std::uint64_t mark() const noexcept { return asked_.load(); }
    bool asked_since(std::uint64_t mark) const noexcept { return asked_.load() != mark; }

    // The whole of a cancel command: reads no argument, sets the flag and answers null; never
    // fails, whether or not anything is running.
    CommandReply cancel_command();

private:
    std::atomic<bool> set_{false};
    std::atomic<std::uint64_t> asked_{0};  // cancels asked for so far
};

}  // namespace brisvale
