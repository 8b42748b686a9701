#pragma once
// patcher_check: what a patch run would do, without touching a client file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_error.h"
#include "commands/patcher/patcher_http.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::patcher {

// What tests and the benchmark may tune; the commands use the defaults.
struct PatcherOptions {
    std::chrono::milliseconds stall_timeout = kPatcherStallTimeout;
    std::chrono::milliseconds manifest_deadline = kManifestDeadline;
    unsigned hash_threads = 0;  // 0: one per core
};

struct PatchCheckResult {
    std::uint32_t files_to_download = 0;
    std::uint32_t files_to_replace = 0;
    std::uint32_t files_to_skip = 0;
    std::uint32_t files_to_delete = 0;
    std::uint64_t bytes_total = 0;
    std::string manifest_version;

    Json to_json() const;  // snake_case keys in this order
};

// Creates the folder with its parents, then canonicalises it. InstallRootMissing carries
// "{folder as passed}: {os text}" when creation fails, the os text alone when canonicalisation does.
// This is the one place a check or a run resolves the folder: everything after works below the
// canonical path it answers.
Result<std::filesystem::path, PatchError> canonicalize_install_root(const std::string& install_dir);

// What a check or a run reads after its install folder: the patcher's HTTP client and the
// manifest fetched with it, or the first of those that fails. `cancelled` is the caller's view of
// the patcher cancel flag, asked while the manifest is out (see fetch_manifest).
struct PatchSource {
    std::shared_ptr<const http::Client> client;
    Manifest manifest;
};
Result<PatchSource, PatchError> open_patch_source(const std::string& manifest_url, const PatcherOptions& options,
                                                  const std::function<bool()>& cancelled);

// The check itself. `selected_locale` empty: the locale "(none)" in the log and the empty text
// in the plan. It never clears the patcher cancel flag (a run beside it may be the one a cancel
// is for), so one left set from earlier changes nothing; a cancel given while its manifest is out
// ends it with CancelledByUser.
Result<PatchCheckResult, PatchError> patch_check(const std::string& install_dir, const std::string& manifest_url,
                                                 const std::optional<std::string>& selected_locale,
                                                 const PatcherOptions& options = {});

}  // namespace brisvale::patcher
