#include "commands/patcher/patch_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "commands/patcher/download_worker.h"
#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_plan.h"
#include "commands/patcher/patch_root.h"
#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/run_on_threads.h"
#include "lib/install_folder_guard.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"

namespace brisvale::patcher {
namespace {

DownloadStatus run_one(const PlanEntry& entry, const std::filesystem::path& target, const DownloadContext& ctx) {
    try {
        return patch_file_task(entry.file, target, ctx);
    } catch (const std::exception& e) {
        return Err(DownloadFailure{PatchError::write_failed(std::string("worker panicked: ") + e.what()), false});
    } catch (...) {
        return Err(DownloadFailure{PatchError::write_failed("worker panicked: unknown failure"), false});
    }
}

// Runs the downloads of the plan on `lanes` threads. Each lane takes the next file in plan order
// when its previous one has ended, so at most `lanes` downloads run at a time and they start in
// plan order, without a thread start or a hand-off per file. Once a download fails, no lane takes
// a new file: every file not yet taken comes later in plan order than the failed one. Answers the
// first failure in plan order among those that were not merely stopped by an earlier one.
Status<PatchError> download_all(const Plan& plan, const std::filesystem::path& root, const DownloadContext& ctx,
                                unsigned lanes) {
    std::vector<std::size_t> to_fetch;
    for (std::size_t position = 0; position < plan.size(); ++position) {
        if (plan[position].action != PatchAction::Skip) to_fetch.push_back(position);
    }
    if (to_fetch.empty()) return ok_unit;
    // Removed since the plan: no file can be placed in it.
    if (auto gone = install_root_gone(root)) return Err(PatchError::unsafe_install_path(gone->message()));

    std::vector<std::optional<DownloadStatus>> outcomes(plan.size());
    std::atomic<std::size_t> next{0};
    std::mutex start_lock;
    std::optional<std::pair<std::size_t, PatchError>> start_error;

    auto lane = [&] {
        for (;;) {
            if (ctx.control->any_failed()) return;
            std::size_t k = next.fetch_add(1);
            if (k >= to_fetch.size()) return;
            const std::size_t position = to_fetch[k];
            const PlanEntry& entry = plan[position];
            auto target = join_under_canonical_root(root, entry.file.path);
            if (target && target.value() == root) {
                // "", "." or "a/..": the install folder itself. Its partial file would be
                // written beside the folder, outside it.
                target = Err(InstallPathError::escapes());
            }
            if (!target) {
                std::lock_guard lock(start_lock);
                if (!start_error || position < start_error->first) {
                    start_error.emplace(position, PatchError::unsafe_install_path(target.error().message()));
                }
                ctx.control->failed_at(position);
                return;
            }
            DownloadContext task_ctx = ctx;
            task_ctx.position = position;
            DownloadStatus outcome = run_one(entry, target.value(), task_ctx);
            if (!outcome.ok() && !outcome.error().stopped_by_run) ctx.control->failed_at(position);
            outcomes[position] = std::move(outcome);
        }
    };

    // Every lane has ended before the run answers: nothing writes into the folder afterwards.
    run_on_threads(unsigned(std::min<std::size_t>(lanes, to_fetch.size())), lane);

    if (start_error) return Err(std::move(start_error->second));
    for (const auto& outcome : outcomes) {
        if (outcome && !outcome->ok() && !outcome->error().stopped_by_run) return Err(outcome->error().error);
    }
    return ok_unit;
}

void delete_retired(const Manifest& manifest, const std::filesystem::path& root, HashCache& cache) {
    for (const auto& listed : manifest.deletions) {
        auto target = join_under_canonical_root(root, listed);
        if (!target) continue;
        struct stat st {};
        if (::stat(target.value().c_str(), &st) != 0) continue;
        if (::unlink(target.value().c_str()) != 0) {
            log::warn(log::kPatcherTarget, "delete failed",
                      {log::display("path", listed), log::display("err", os_error_text(errno))});
            continue;
        }
        cache.remove(listed);
    }
}

const char* final_phase(const Status<PatchError>& result) {
    if (result.ok()) return "done";
    return result.error().kind == PatchErrorKind::CancelledByUser ? "cancelled" : "error";
}

}  // namespace

Status<PatchError> patch_core(const std::string& install_dir, const std::string& manifest_url,
                              const std::string& selected_locale, bool repair, ProgressEmitter emitter,
                              const PatcherOptions& options) {
    auto canonical = canonicalize_install_root(install_dir);
    if (!canonical) return Err(std::move(canonical).error());
    const std::filesystem::path& root = canonical.value();
    // Taken before the cancel flag is cleared: a refused run must not clear a cancel meant for
    // the run that holds the folder.
    auto guard = InstallFolderGuard::claim(root, FolderWork::Patch);
    if (!guard) {
        const auto& refusal = guard.error();
        if (refusal.holder) return Err(PatchError::already_running(*refusal.holder));
        return Err(PatchError::install_root_missing(os_error_text(refusal.errnum)));
    }
    patcher_cancel_flag().store(false);

    auto source = open_patch_source(manifest_url, options);
    if (!source) return Err(std::move(source).error());
    const auto& [client, manifest] = source.value();
    auto cache = load_hash_cache(hash_cache_path());
    auto plan = plan_patch(manifest, root, selected_locale, *cache, PlanOptions{repair, options.hash_threads});
    if (!plan) return Err(std::move(plan).error());

    std::uint64_t total = 0;
    for (const auto& entry : plan.value()) {
        if (entry.action != PatchAction::Skip) total += entry.file.size;
    }
    auto progress = std::make_shared<PatchProgressState>(total);
    progress->set_phase("downloading");
    ProgressTicker ticker(progress, std::move(emitter));

    DownloadContext ctx{client, progress, cache, std::make_shared<RunControl>()};
    Status<PatchError> result = download_all(plan.value(), root, ctx, kDownloadLanes);
    if (result.ok()) {
        progress->set_phase("deleting");
        delete_retired(manifest, root, *cache);
    }

    progress->set_phase(final_phase(result));
    ticker.stop_and_join();
    (void)cache->save();
    return result;
}

Status<PatchError> run_patch(AppHandle& app, const std::string& install_dir, const std::string& manifest_url,
                             const std::string& selected_locale, bool repair, const PatcherOptions& options) {
    return patch_core(install_dir, manifest_url, selected_locale, repair, app_progress_emitter(app), options);
}

}  // namespace brisvale::patcher
