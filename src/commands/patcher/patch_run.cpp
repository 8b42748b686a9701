/*
 * Carries out one patch run: resolve and claim the folder, open the patch source, plan, download,
 * delete retired files, save the hash cache. A failure up to the plan returns directly, before the
 * ticker exists. From the downloads on, success and failure share one way out, which sets the
 * final phase, stops the ticker and saves the cache, so digests gathered by a failed run are not
 * thrown away.
 */
#include "commands/patcher/patch_run.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "commands/patcher/download_lanes.h"
#include "commands/patcher/download_worker.h"
#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_plan.h"
#include "commands/patcher/patch_root.h"
#include "commands/patcher/patcher_cancel.h"
#include "lib/install_folder_guard.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"

namespace brisvale::patcher {
namespace {

// Best effort: a listed path that cannot be joined under the root or looked at is passed over, and
// a failed unlink is only logged, so none of these changes the run's result.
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
        // Reached only after the unlink worked; a file that could not be deleted keeps its cache
        // entry.
        cache.remove(listed);
    }
}

// A cancel arrives as an error like the others but gets its own word, so a listener can tell it
// from a failure.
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
    if (!guard) return Err(PatchError::claim_refused(guard.error()));
    patcher_cancel_flag().store(false);

    auto source = open_patch_source(manifest_url, options, [] { return patcher_cancel_flag().load(); });
    if (!source) return Err(std::move(source).error());
    const auto& [client, manifest] = source.value();
    auto cache = load_hash_cache(hash_cache_path());
    auto plan = plan_patch(manifest, root, selected_locale, *cache, PlanOptions{repair, options.hash_threads});
    if (!plan) return Err(std::move(plan).error());

    // Skipped files stay out of the total, because nothing is downloaded for them: Download 300,
    // Skip 500 and Replace 200 give 500. The sum must be ready here, as the progress record keeps
    // it as a constant.
    std::uint64_t total = 0;
    for (const auto& entry : plan.value()) {
        if (entry.action != PatchAction::Skip) total += entry.file.size;
    }
    auto progress = std::make_shared<PatchProgressState>(total);
    progress->set_phase("downloading");
    // Declared after the record it samples; should an exception leave the function, its destructor
    // still stops and joins the thread.
    ProgressTicker ticker(progress, std::move(emitter));

    DownloadContext ctx{client, progress, cache, std::make_shared<RunControl>()};
    Status<PatchError> result = download_planned(plan.value(), root, ctx, kDownloadLanes);
    // Retired files go only once the downloads have succeeded, so a failed or cancelled run
    // deletes none of them.
    if (result.ok()) {
        progress->set_phase("deleting");
        delete_retired(manifest, root, *cache);
    }

    // The order matters: the ticker's last event reads the phase while stopping. The cache is
    // saved afterwards, and a failure to save it does not change the answer.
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
