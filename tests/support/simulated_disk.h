#pragma once
// A small disk for free-space checks, with no root and no file-system image: a folder whose
// files share a capacity. Each regular file under the folder counts the blocks it holds on the
// real disk, a reservation past its end included, so what a writer reserves shows at once, as it
// would in `df`. A disk may show freed blocks late, as btrfs does until its next commit, and may
// keep the blocks of removed files held elsewhere, as a snapshot or a reflinked copy does.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brisvale::test {

class SimulatedDisk {
public:
    // With `frees_show_after` above zero, the blocks of a file seen gone still count as used for
    // that long after a look at the disk first missed it; only looks at the disk (used(), free(),
    // the probe, note()) notice files.
    SimulatedDisk(std::filesystem::path folder, std::uint64_t capacity,
                  std::chrono::milliseconds frees_show_after = std::chrono::milliseconds(0))
        : folder_(std::move(folder)), capacity_(capacity), frees_show_after_(frees_show_after) {}

    // The bytes the files under the folder hold now, with the freed blocks not shown yet.
    std::uint64_t used() const;
    // What is left of the capacity (0 once it is exceeded).
    std::uint64_t free() const;
    // A free-space figure source for the folder's files: every file system answers free().
    std::function<std::optional<std::uint64_t>(const std::string& folder, std::uint64_t device)> probe() const;

    // Shows every block freed so far as free now, as a flush of the file system does.
    void settle();

    // Holds the blocks every file under the folder holds now elsewhere too, as a read-only btrfs
    // snapshot or a copy made with `cp --reflink` does: a look at the disk that misses such a file
    // (or finds it shorter) still counts them as used, and no settle frees them.
    void snapshot();

    // Takes note of used() now (from any thread); peak() is the most noted.
    void note();
    std::uint64_t peak() const { return peak_.load(); }
    std::uint64_t capacity() const { return capacity_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Freed {
        Clock::time_point seen;
        std::uint64_t bytes;
    };
    using Files = std::unordered_map<std::uint64_t, std::uint64_t>;  // inode → bytes held
    // The regular files under the folder now.
    Files look() const;
    // The blocks the snapshot holds that `files` do not; the snapshot's files missing from them
    // are added to `gone`. Under mutex_.
    std::uint64_t held_by_snapshot(const Files& files, Files& gone) const;
    // The blocks of files gone since the last look that do not show as free yet, less those the
    // snapshot still holds (`gone`). Under mutex_.
    std::uint64_t freed_late(const Files& files, const Files& gone) const;

    std::filesystem::path folder_;
    std::uint64_t capacity_;
    std::chrono::milliseconds frees_show_after_;
    std::atomic<std::uint64_t> peak_{0};
    mutable std::mutex mutex_;
    mutable Files seen_;  // at the last look
    mutable std::vector<Freed> freed_;
    mutable Files snapshot_;          // its files no look has missed yet, with their bytes when taken
    mutable std::uint64_t kept_ = 0;  // the snapshot's blocks of files gone since
};

}  // namespace brisvale::test
