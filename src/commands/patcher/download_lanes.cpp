#include "commands/patcher/download_lanes.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "commands/patcher/patch_root.h"
#include "commands/patcher/run_on_threads.h"
#include "lib/atomic_min.h"
#include "lib/install_path.h"

namespace brisvale::patcher {
namespace {

constexpr std::size_t kNoFailure = std::numeric_limits<std::size_t>::max();
// The text of a failure that came with no memory left to describe it.
constexpr const char* kUnrecordedFailure = "worker panicked: out of memory while reporting a failure";

DownloadStatus panicked(const char* what) {
    return Err(DownloadFailure{PatchError::write_failed(std::string("worker panicked: ") + what), false});
}

class Lanes {
public:
    Lanes(const Plan& plan, const std::filesystem::path& root, const DownloadContext& ctx, const FileTask& task,
          std::vector<std::size_t> to_fetch)
        : plan_(plan), root_(root), ctx_(ctx), task_(task), to_fetch_(std::move(to_fetch)), outcomes_(plan.size()) {}

    Status<PatchError> run(unsigned lanes) {
        // Room for every outcome is made before any lane starts: recording one allocates nothing.
        run_on_threads(unsigned(std::min<std::size_t>(lanes, to_fetch_.size())), [this]() noexcept { lane(); });

        if (start_error_) return Err(std::move(start_error_->second));
        const std::size_t unrecorded = unrecorded_.load();
        for (std::size_t position = 0; position < outcomes_.size(); ++position) {
            if (position == unrecorded) return Err(PatchError::write_failed(kUnrecordedFailure));
            const auto& outcome = outcomes_[position];
            if (outcome && !outcome->ok() && !outcome->error().stopped_by_run) return Err(outcome->error().error);
        }
        return ok_unit;
    }

private:
    void lane() noexcept {
        for (;;) {
            if (ctx_.control->any_failed()) return;
            const std::size_t k = next_.fetch_add(1);
            if (k >= to_fetch_.size()) return;
            const std::size_t position = to_fetch_[k];
            try {
                take(position);
            } catch (...) {
                // Out of memory even for the words of the failure: its place is kept, and the
                // answer gets a fixed text.
                atomic_min(unrecorded_, position);
                ctx_.control->failed_at(position);
            }
        }
    }

    void take(std::size_t position) {
        const PlanEntry& entry = plan_[position];
        auto target = join_under_canonical_root(root_, entry.file.path);
        if (target && target.value() == root_) {
            // "", "." or "a/..": the install folder itself. Its partial file would be written
            // beside the folder, outside it.
            target = Err(InstallPathError::escapes());
        }
        if (!target) {
            std::lock_guard lock(start_lock_);
            if (!start_error_ || position < start_error_->first) {
                start_error_.emplace(position, PatchError::unsafe_install_path(target.error().message()));
            }
            ctx_.control->failed_at(position);
            return;
        }
        DownloadContext task_ctx = ctx_;
        task_ctx.position = position;
        DownloadStatus outcome = download(entry, target.value(), task_ctx);
        if (!outcome.ok() && !outcome.error().stopped_by_run) ctx_.control->failed_at(position);
        outcomes_[position] = std::move(outcome);
    }

    // An exception from the download is its failure. One thrown while that failure is described
    // leaves here, for lane() to record without words.
    DownloadStatus download(const PlanEntry& entry, const std::filesystem::path& target, const DownloadContext& ctx) {
        try {
            return task_(entry.file, target, ctx);
        } catch (const std::exception& e) {
            return panicked(e.what());
        } catch (...) {
            return panicked("unknown failure");
        }
    }

    const Plan& plan_;
    const std::filesystem::path& root_;
    const DownloadContext& ctx_;
    const FileTask& task_;
    const std::vector<std::size_t> to_fetch_;
    std::vector<std::optional<DownloadStatus>> outcomes_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> unrecorded_{kNoFailure};
    std::mutex start_lock_;
    std::optional<std::pair<std::size_t, PatchError>> start_error_;
};

}  // namespace

Status<PatchError> download_planned(const Plan& plan, const std::filesystem::path& root, const DownloadContext& ctx,
                                    unsigned lanes, const FileTask& task) {
    std::vector<std::size_t> to_fetch;
    for (std::size_t position = 0; position < plan.size(); ++position) {
        if (plan[position].action != PatchAction::Skip) to_fetch.push_back(position);
    }
    if (to_fetch.empty()) return ok_unit;
    // Removed since the plan: no file can be placed in it.
    if (auto gone = install_root_gone(root)) return Err(PatchError::unsafe_install_path(gone->message()));
    Lanes downloads(plan, root, ctx, task, std::move(to_fetch));
    return downloads.run(lanes);
}

}  // namespace brisvale::patcher
