#include "commands/patcher/patch_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include "commands/patcher/download_worker.h"
#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_plan.h"
#include "lib/cancel_flags.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"

namespace brisvale::patcher {
namespace {

// One started download: its thread and, once it has ended, its outcome.
struct DownloadSlot {
    std::thread thread;
    std::optional<DownloadStatus> outcome;
};

// Runs the downloads of the plan, at most `permits` at a time, started in plan order. Answers
// the first failure in plan order among those that were not merely stopped by another's failure.
Status<PatchError> download_all(const Plan& plan, const std::filesystem::path& root, const DownloadContext& ctx,
                                unsigned permits) {
    std::counting_semaphore<> download_permits(permits);
    std::vector<std::unique_ptr<DownloadSlot>> slots;
    slots.reserve(plan.size());  // no allocation may fail while a thread waits to be recorded
    std::optional<PatchError> start_error;

    // Downloads not yet started come later in plan order than every started one, so after a
    // failure none is started any more.
    for (std::size_t position = 0; position < plan.size(); ++position) {
        const auto& entry = plan[position];
        if (entry.action == PatchAction::Skip) continue;
        if (ctx.control->any_failed()) break;
        auto target = join_under_root(root, entry.file.path);
        if (target && target.value() == root) {
            // "", "." or "a/..": the install folder itself. Its partial file would be written
            // beside the folder, outside it.
            target = Err(InstallPathError::escapes());
        }
        if (!target) {
            start_error = PatchError::unsafe_install_path(target.error().message());
            ctx.control->failed_at(position);
            break;
        }
        download_permits.acquire();
        if (ctx.control->any_failed()) {
            download_permits.release();
            break;
        }
        auto slot = std::make_unique<DownloadSlot>();
        DownloadSlot* raw = slot.get();
        DownloadContext task_ctx = ctx;
        task_ctx.position = position;
        auto task = [raw, &download_permits, task_ctx, &entry, target = std::move(target).value()] {
            const DownloadContext& ctx = task_ctx;
            DownloadStatus outcome = ok_unit;
            try {
                outcome = patch_file_task(entry.file, target, ctx);
            } catch (const std::exception& e) {
                outcome = Err(DownloadFailure{PatchError::write_failed(std::string("worker panicked: ") + e.what()), false});
            } catch (...) {
                outcome = Err(DownloadFailure{PatchError::write_failed("worker panicked: unknown failure"), false});
            }
            if (!outcome.ok() && !outcome.error().stopped_by_run) ctx.control->failed_at(ctx.position);
            raw->outcome = std::move(outcome);
            download_permits.release();
        };
        try {
            slot->thread = std::thread(std::move(task));
        } catch (const std::exception& e) {
            // No thread for this download: it fails like a worker that died, and the ones
            // already running are still waited for below.
            download_permits.release();
            slot->outcome = Err(DownloadFailure{PatchError::write_failed(std::string("worker panicked: ") + e.what()), false});
            ctx.control->failed_at(position);
            slots.push_back(std::move(slot));
            break;
        }
        slots.push_back(std::move(slot));
    }

    // Every started download has ended before the run answers.
    for (auto& slot : slots) {
        if (slot->thread.joinable()) slot->thread.join();
    }
    if (start_error) return Err(std::move(*start_error));
    for (auto& slot : slots) {
        if (slot->outcome && !slot->outcome->ok() && !slot->outcome->error().stopped_by_run) {
            return Err(slot->outcome->error().error);
        }
    }
    return ok_unit;
}

void delete_retired(const Manifest& manifest, const std::filesystem::path& root, HashCache& cache) {
    for (const auto& listed : manifest.deletions) {
        auto target = join_under_root(root, listed);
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
    patcher_cancel_flag().store(false);

    auto root = canonicalize_install_root(install_dir);
    if (!root) return Err(std::move(root).error());
    auto client = patcher_http_client(options.stall_timeout);
    if (!client) return Err(std::move(client).error());
    auto manifest = fetch_manifest(*client.value(), manifest_url);
    if (!manifest) return Err(std::move(manifest).error());
    auto cache = load_hash_cache(hash_cache_path());
    auto plan = plan_patch(manifest.value(), root.value(), selected_locale, *cache,
                           PlanOptions{repair, options.hash_threads});
    if (!plan) return Err(std::move(plan).error());

    std::uint64_t total = 0;
    for (const auto& entry : plan.value()) {
        if (entry.action != PatchAction::Skip) total += entry.file.size;
    }
    auto progress = std::make_shared<PatchProgressState>(total);
    progress->set_phase("downloading");
    ProgressTicker ticker(progress, std::move(emitter));

    DownloadContext ctx{client.value(), progress, cache, std::make_shared<RunControl>()};
    Status<PatchError> result = download_all(plan.value(), root.value(), ctx, kDownloadPermits);
    if (result.ok()) {
        progress->set_phase("deleting");
        delete_retired(manifest.value(), root.value(), *cache);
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
