#pragma once
// The downloads of a patch run, on a few threads ("lanes"), in plan order.
#include <filesystem>
#include <functional>

#include "commands/patcher/download_worker.h"
#include "commands/patcher/patch_plan.h"

namespace brisvale::patcher {

// One file's download: patch_file_task, or a stand-in in tests.
using FileTask =
    std::function<DownloadStatus(const ManifestFile&, const std::filesystem::path&, const DownloadContext&)>;

// Runs the downloads of the plan on `lanes` threads. Each lane takes the next file in plan order
// when its previous one has ended, so at most `lanes` downloads run at a time and they start in
// plan order, without a thread start or a hand-off per file. Once a download fails, no lane takes
// a new file: every file not yet taken comes later in plan order than the failed one. Answers the
// first failure in plan order among those that were not merely stopped by an earlier one; a path
// the folder refuses is answered before any download's failure. Every lane has ended before this
// returns.
// No exception leaves a lane: a download that throws (a failed allocation, a library fault) fails
// like any other, with "worker panicked: {what}", and a failure that cannot even be described for
// want of memory fails under a fixed text. A lane that cannot be started leaves its files to the
// others. `ctx.control` must be set.
Status<PatchError> download_planned(const Plan& plan, const std::filesystem::path& root, const DownloadContext& ctx,
                                    unsigned lanes, const FileTask& task = patch_file_task);

}  // namespace brisvale::patcher
