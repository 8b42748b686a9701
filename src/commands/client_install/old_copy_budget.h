#pragma once
// How many old copies live at once while their replacements are written. A file the archive
// replaces stays on the disk until its new copy is complete, so writers that each replace a large
// file need room for all of those old copies together. Where the disk is short of that, fewer
// files are written at once; with room to spare, nobody waits.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace brisvale::client_install {

class OldCopyBudget {
public:
    // One bound per file system, in bytes of old copies alive at once (kNoBound: none).
    explicit OldCopyBudget(std::vector<std::uint64_t> bounds);

    // Takes `kept` bytes on file system `file_system` for one writer, waiting while they do not
    // fit beside what other writers hold there. A writer alone on its file system always gets
    // them, so that one file too large for the bound is still written, by itself. Gives up, and
    // answers false, once `give_up` says so; it is asked at least every `poll` while waiting.
    bool take(std::size_t file_system, std::uint64_t kept, const std::function<bool()>& give_up,
              std::chrono::milliseconds poll = std::chrono::milliseconds(20));
    void give_back(std::size_t file_system, std::uint64_t kept);

private:
    struct Lane {
        std::uint64_t bound = 0;
        std::uint64_t held = 0;
        unsigned holders = 0;
    };
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Lane> lanes_;
};

// Holds what one writer took from an OldCopyBudget and gives it back when it goes.
class OldCopyHold {
public:
    OldCopyHold(OldCopyBudget* budget, std::size_t file_system, std::uint64_t kept)
        : budget_(budget), file_system_(file_system), kept_(kept) {}
    ~OldCopyHold() { budget_->give_back(file_system_, kept_); }
    OldCopyHold(const OldCopyHold&) = delete;
    OldCopyHold& operator=(const OldCopyHold&) = delete;

private:
    OldCopyBudget* budget_;
    std::size_t file_system_;
    std::uint64_t kept_;
};

}  // namespace brisvale::client_install
