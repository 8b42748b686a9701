#pragma once
// The "extracting" progress of an extraction whose entries are written by several threads at
// once: one count of bytes for all of them, one pacer, and the entry that began writing last.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "commands/client_install/client_progress.h"
#include "lib/bridge/app_handle.h"

namespace brisvale::client_install {

class SharedProgress {
public:
    SharedProgress(AppHandle& app, std::uint64_t bytes_total, std::chrono::milliseconds interval = kProgressInterval);

    // A worker has written `bytes` more of `entry` (its relative name); `first` marks the entry's
    // first write, which makes it the event's `currentFile`. Sends an event when one is due;
    // events never overlap and their `bytesDone` never goes back.
    void wrote(std::uint64_t bytes, const std::string& entry, bool first);

private:
    using Clock = std::chrono::steady_clock;
    AppHandle& app_;
    const std::uint64_t bytes_total_;
    const std::chrono::milliseconds interval_;
    std::atomic<std::uint64_t> bytes_done_{0};
    // Lets the workers skip the lock while no event is due.
    std::atomic<Clock::rep> next_due_{0};
    std::mutex mutex_;
    ProgressPacer pacer_;
    std::string current_file_;
};

}  // namespace brisvale::client_install
