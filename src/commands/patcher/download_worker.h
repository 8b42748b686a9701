#pragma once
// One patch file's download: into "<target>.partial" beside the target, resuming a shorter
// partial file, hashing while writing, two attempts, then one rename over the target.
#include <atomic>
#include <filesystem>
#include <memory>

#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_error.h"
#include "commands/patcher/patch_progress.h"
#include "lib/http/http_client.h"
#include "lib/result.h"

namespace brisvale::patcher {

// Shared by the downloads of one run: set once one of them has failed, so that the others stop
// where they stand instead of writing on after the run has answered.
struct RunControl {
    std::atomic<bool> stop{false};
};

struct DownloadFailure {
    PatchError error;
    bool stopped_by_run = false;  // ended because another download of the run failed first
};

using DownloadStatus = Result<Unit, DownloadFailure>;

struct DownloadContext {
    std::shared_ptr<const http::Client> client;
    std::shared_ptr<PatchProgressState> progress;
    std::shared_ptr<HashCache> cache;
    std::shared_ptr<RunControl> control;  // may be empty
};

std::filesystem::path partial_path_for(const std::filesystem::path& target);

// download_patch_file: brings `file` into place at `target` (already joined under the root).
// The patcher cancel flag and the run's stop are seen per received piece and, through the
// client's keep-going poll, also while a reply stalls.
DownloadStatus download_patch_file(const std::filesystem::path& target, const ManifestFile& file,
                                   const DownloadContext& ctx);

// patch_file_task: points the progress record at the file, downloads it, and records the outcome
// in the hash cache (the manifest digest on success, no entry on failure).
DownloadStatus patch_file_task(const ManifestFile& file, const std::filesystem::path& target,
                               const DownloadContext& ctx);

}  // namespace brisvale::patcher
