#include "commands/client_install/extract_workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/entry_file.h"
#include "lib/atomic_min.h"

namespace brisvale::client_install {
namespace {

using Kind = ClientInstallError::Kind;

// Entry data are inflated one 64 KiB block at a time (the cancel flag is read before each) into
// a buffer that goes to the disk in writes of up to this size.
constexpr std::size_t kWriteSize = 1 << 20;
constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();
// The text of a failure that came with no memory left to describe it.
constexpr const char* kUnrecordedFailure = "extract task panicked: out of memory while reporting a failure";

ClientInstallError reader_error(const zip::ZipError& e) {
    if (e.os_errno) return install_error(Kind::FilesystemError, "open zip: " + e.message);
    return install_error(Kind::ZipMalformed, e.message);
}

class Pool {
public:
    Pool(const zip::ZipReader& reader, std::vector<FileJob> jobs, SharedProgress& progress, OldCopyBudget* budget)
        : reader_(reader), jobs_(std::move(jobs)), progress_(progress), budget_(budget) {
        std::stable_sort(jobs_.begin(), jobs_.end(),
                         [](const FileJob& a, const FileJob& b) { return a.size > b.size; });
    }

    std::optional<ClientInstallError> run(unsigned workers, const StartThread& start_thread) {
        workers = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(jobs_.size())));
        // Room for one failure per job up front: recording a failure then allocates nothing.
        failures_.reserve(jobs_.size());
        std::vector<std::thread> threads;
        try {
            threads.reserve(workers - 1);
            for (unsigned i = 1; i < workers; ++i) {
                auto loop = [this] { work(nullptr); };
                threads.push_back(start_thread ? start_thread(loop) : std::thread(loop));
            }
        } catch (...) {
            // No more threads to be had (none left, no memory for one): the ones started carry
            // the work. Leaving here instead would destroy threads still running.
        }
        work(&reader_);
        for (auto& t : threads) {
            if (t.joinable()) t.join();
        }

        if (cancel_seen_.load()) return install_error(Kind::CancelledByUser);
        std::lock_guard lock(mutex_);
        auto first = std::min_element(failures_.begin(), failures_.end(),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t unrecorded = unrecorded_failure_.load();
        if (unrecorded != kNoFailure && (first == failures_.end() || unrecorded < first->first))
            return install_error(Kind::FilesystemError, kUnrecordedFailure);
        if (first == failures_.end()) return std::nullopt;
        return first->second;
    }

private:
    enum class Outcome { Written, Stopped, Failed };

    bool cancelled() {
        if (!client_install_cancel_flag().load()) return false;
        cancel_seen_.store(true);
        return true;
    }
    bool overtaken(std::size_t index) const { return index > first_failure_.load(); }

    // Records the failure of job `index`. Allocates nothing (the room was reserved), so it
    // cannot fail itself unless the lock does; then only the index is kept.
    void fail(std::size_t index, ClientInstallError error) noexcept {
        try {
            std::lock_guard lock(mutex_);
            if (failures_.size() < failures_.capacity()) {
                failures_.emplace_back(index, std::move(error));
            } else {
                atomic_min(unrecorded_failure_, index);
            }
        } catch (...) {
            atomic_min(unrecorded_failure_, index);
        }
        atomic_min(first_failure_, index);
    }

    // A job ended by an exception (a failed allocation, a library fault): it fails like any other.
    // Its text takes memory that may be the very thing missing; without it the job fails all the
    // same, under a fixed text.
    void fail_unexpectedly(std::size_t index, const char* what) noexcept {
        try {
            fail(index, install_error(Kind::FilesystemError, std::string("extract task panicked: ") + what));
        } catch (...) {
            atomic_min(unrecorded_failure_, index);
            atomic_min(first_failure_, index);
        }
    }

    // One thread: takes jobs, largest first, until none is left or the extraction is cancelled.
    void work(const zip::ZipReader* shared_reader) noexcept {
        std::optional<zip::ZipReader> own_reader;
        std::unique_ptr<char[]> buffer;
        for (;;) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= jobs_.size() || cancel_seen_.load()) return;
            const FileJob& job = jobs_[k];
            if (overtaken(job.index)) continue;
            try {
                if (cancelled()) return;
                if (!shared_reader && !own_reader) {
                    // The very file the calling thread read the plan from, whatever has taken
                    // its name since.
                    auto opened = reader_.reopen();
                    if (!opened) {
                        fail(job.index, reader_error(opened.error()));
                        continue;
                    }
                    own_reader.emplace(std::move(opened).value());
                }
                if (!buffer) buffer.reset(new char[kWriteSize]);
                const zip::ZipReader& reader = shared_reader ? *shared_reader : *own_reader;
                std::optional<OldCopyHold> hold;
                if (budget_ && job.kept > 0) {
                    const bool taken =
                        budget_->take(job.file_system, job.kept, [&] { return cancelled() || overtaken(job.index); });
                    if (!taken) {
                        if (cancel_seen_.load()) return;
                        continue;
                    }
                    hold.emplace(budget_, job.file_system, job.kept);
                }
                if (write_entry(job, reader, buffer.get()) == Outcome::Stopped && cancel_seen_.load()) return;
            } catch (const std::exception& e) {
                fail_unexpectedly(job.index, e.what());
            } catch (...) {
                fail_unexpectedly(job.index, "unknown exception");
            }
        }
    }

    Outcome write_entry(const FileJob& job, const zip::ZipReader& reader, char* buffer) {
        auto entry = reader.open_entry(job.index);
        if (!entry) {
            fail(job.index, install_error(Kind::ZipMalformed, entry.error().message));
            return Outcome::Failed;
        }
        auto file = EntryFile::create(job.target, job.write_to, job.size);
        if (!file) {
            fail(job.index, file.error());
            return Outcome::Failed;
        }
        std::size_t filled = 0;
        bool first = true;
        auto flush = [&]() -> bool {
            if (auto w = file->write(buffer, filled); !w) {
                fail(job.index, w.error());
                return false;
            }
            progress_.wrote(filled, job.relative, first);
            first = false;
            filled = 0;
            return true;
        };
        for (;;) {
            if (cancelled() || overtaken(job.index)) return Outcome::Stopped;
            auto n = entry->read(std::span<char>(buffer + filled, zip::kBlockSize));
            if (!n) {
                fail(job.index, install_error(Kind::ZipMalformed, n.error().message));
                return Outcome::Failed;
            }
            if (*n == 0) break;
            filled += *n;
            if (filled + zip::kBlockSize > kWriteSize && !flush()) return Outcome::Failed;
        }
        if (filled > 0 && !flush()) return Outcome::Failed;
        if (auto placed = file->commit(job.relative); !placed) {
            fail(job.index, placed.error());
            return Outcome::Failed;
        }
        return Outcome::Written;
    }

    const zip::ZipReader& reader_;  // the calling thread's
    std::vector<FileJob> jobs_;
    SharedProgress& progress_;
    OldCopyBudget* budget_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> first_failure_{kNoFailure};
    std::atomic<std::size_t> unrecorded_failure_{kNoFailure};  // a failure whose text could not be kept
    std::atomic<bool> cancel_seen_{false};
    std::mutex mutex_;
    std::vector<std::pair<std::size_t, ClientInstallError>> failures_;
};

}  // namespace

std::optional<ClientInstallError> write_file_entries(const zip::ZipReader& reader, std::vector<FileJob> jobs,
                                                     SharedProgress& progress, unsigned workers,
                                                     const StartThread& start_thread, OldCopyBudget* budget) {
    if (jobs.empty()) return std::nullopt;
    Pool pool(reader, std::move(jobs), progress, budget);
    return pool.run(workers, start_thread);
}

}  // namespace brisvale::client_install
