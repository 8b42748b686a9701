#pragma once
// The patch plan: for each manifest file that concerns this install (locale, switched-off set),
// whether it must be downloaded, replaced or left alone.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_error.h"
#include "lib/result.h"

namespace brisvale::patcher {

enum class PatchAction {
    Download,  // no metadata: missing or unreachable
    Replace,   // size or digest differs
    Skip,      // size and digest agree
};

struct PlanEntry {
    ManifestFile file;
    PatchAction action;
};

using Plan = std::vector<PlanEntry>;

struct PlanOptions {
    bool repair = false;  // true: trust no cache entry, hash every present file of the right size
    // Threads that read metadata and hash files; 0: one per core.
    unsigned hash_threads = 0;
};

// Decides every kept file in manifest order. `root` is the canonical install folder, resolved by
// the caller; manifest paths are joined under it without resolving it again. A place listed
// twice (after the join) has one entry, the first listing's, when the repeats agree in size and
// digest; a repeat that disagrees is ManifestMalformed ("{path} is listed twice with different
// sizes or digests"). Files whose digest cannot come from the cache are hashed in parallel, but
// their decisions, cache entries and log events are committed in manifest order, and the first
// failure in that order ends the plan (UnsafeInstallPath, ManifestMalformed, WriteFailed); the
// digests committed before it stay in `cache`.
Result<Plan, PatchError> plan_patch(const Manifest& manifest, const std::filesystem::path& root,
                                    std::string_view selected_locale, HashCache& cache, PlanOptions options);

// The locale filter: a trimmed locale that is empty or "common" (any case) is for every install,
// otherwise it must equal the selected locale ignoring ASCII case.
bool locale_applies(std::string_view file_locale, std::string_view selected_locale);

bool is_addon(std::string_view category);

}  // namespace brisvale::patcher
