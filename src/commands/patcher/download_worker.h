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

// Shared by the downloads of one run. When a download fails, every download later in plan order
// stops where it stands; earlier ones run to their end, because the earliest failure in plan
// order is the run's answer. The run waits for all of them, so nothing writes into the folder
// after it has answered.
struct RunControl {
    static constexpr std::size_t kNone = std::size_t(-1);
    std::atomic<std::size_t> first_failed{kNone};  // lowest plan position that failed

    void failed_at(std::size_t position);
    bool stops(std::size_t position) const { return first_failed.load() < position; }
    bool any_failed() const { return first_failed.load() != kNone; }
};

struct DownloadFailure {
    PatchError error;
    bool stopped_by_run = false;  // ended because a download earlier in plan order failed
};

using DownloadStatus = Result<Unit, DownloadFailure>;

struct DownloadContext {
    std::shared_ptr<const http::Client> client;
    std::shared_ptr<PatchProgressState> progress;
    std::shared_ptr<HashCache> cache;
    std::shared_ptr<RunControl> control;  // may be empty
    std::size_t position = 0;             // this download's place in the plan
};

std::filesystem::path partial_path_for(const std::filesystem::path& target);

// download_patch_file: brings `file` into place at `target` (already joined under the root).
// A file is verified by its size and its SHA-256: a body that goes past the manifest's size is
// given up at once, one that ends short is a failed attempt whose partial the next one
// continues. A 416 to a resume means the partial is complete when the server's length is the
// partial's (then it is verified like a finished body); any other 416 starts the file from zero.
// The patcher cancel flag and the run's stop are seen per received piece, while a partial file
// is read back and, through the client's keep-going poll, while a reply stalls.
// The partial file has one writer: it is locked (LockedFile) before anything reads or changes it,
// through any spelling of its path and from any process, and a download that finds it held fails
// at once with "another download is writing {partial file}", leaving it untouched. Success means
// the file now at `target` is the one verified, of the manifest's size.
DownloadStatus download_patch_file(const std::filesystem::path& target, const ManifestFile& file,
                                   const DownloadContext& ctx);

// patch_file_task: points the progress record at the file, downloads it, and records the outcome
// in the hash cache (the manifest digest on success, no entry on failure).
DownloadStatus patch_file_task(const ManifestFile& file, const std::filesystem::path& target,
                               const DownloadContext& ctx);

}  // namespace brisvale::patcher
