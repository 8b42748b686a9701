/*
 * Counts the files and bytes a patch run would move. patch_check resolves the install folder,
 * creating it if need be, then fetches the manifest, plans against the hash cache and tallies the
 * plan's actions; the first step that fails ends it with that step's error. The cache is loaded
 * just before planning and saved just after, so digests computed here can spare a later check the
 * hashing.
 */
#include "commands/patcher/patch_check.h"

#include <cerrno>

#include "commands/patcher/hash_cache.h"
#include "commands/patcher/manifest.h"
#include "commands/patcher/patch_plan.h"
#include "commands/patcher/patcher_cancel.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"
#include "lib/text/echo_cut.h"

namespace brisvale::patcher {

Json PatchCheckResult::to_json() const {
    Json j = Json::object();
    j["files_to_download"] = files_to_download;
    j["files_to_replace"] = files_to_replace;
    j["files_to_skip"] = files_to_skip;
    j["files_to_delete"] = files_to_delete;
    j["bytes_total"] = bytes_total;
    j["manifest_version"] = manifest_version;
    return j;
}

Result<std::filesystem::path, PatchError> canonicalize_install_root(const std::string& install_dir) {
    std::filesystem::path dir(install_dir);
    if (!install_dir.empty()) {
        std::error_code ec;
        // A folder that already exists is no error here: `ec` stays clear and the call merely
        // reports that it created nothing.
        std::filesystem::create_directories(dir, ec);
        if (ec) return Err(PatchError::install_root_missing(cut_for_echo(install_dir) + ": " + os_error_text(ec)));
    }
    // An empty path names no folder; the system's answer for it is "no such file".
    if (install_dir.empty()) return Err(PatchError::install_root_missing(os_error_text(ENOENT)));
    auto canonical = canonical_root(dir);
    if (!canonical) return Err(PatchError::install_root_missing(canonical.error()));
    return std::move(canonical).value();
}

Result<PatchSource, PatchError> open_patch_source(const std::string& manifest_url, const PatcherOptions& options,
                                                  const std::function<bool()>& cancelled) {
    auto client = patcher_http_client(options.stall_timeout);
    if (!client) return Err(std::move(client).error());
    auto manifest = fetch_manifest(*client.value(), manifest_url, cancelled, options.manifest_deadline);
    if (!manifest) return Err(std::move(manifest).error());
    // The client is moved out only now, after the fetch that borrowed it has returned.
    return PatchSource{std::move(client).value(), std::move(manifest).value()};
}

Result<PatchCheckResult, PatchError> patch_check(const std::string& install_dir, const std::string& manifest_url,
                                                 const std::optional<std::string>& selected_locale,
                                                 const PatcherOptions& options) {
    // Taken before the folder is touched, so a cancel given while it is being created or resolved
    // already counts when the manifest fetch asks.
    const auto cancels_before = patcher_cancel_flag().mark();
    auto canonical = canonicalize_install_root(install_dir);
    if (!canonical) return Err(std::move(canonical).error());
    const std::filesystem::path& root = canonical.value();
    auto source =
        open_patch_source(manifest_url, options, [&] { return patcher_cancel_flag().asked_since(cancels_before); });
    if (!source) return Err(std::move(source).error());
    // `m` and `root` refer into `source` and `canonical`, so both results must stay in place until
    // the function returns.
    const Manifest& m = source.value().manifest;

    log::info(log::kPatcherTarget, "patcher_check start",
              {log::display("manifest_version", m.version), log::display("install_dir", root.string()),
               log::display("locale", selected_locale ? *selected_locale : std::string("(none)"))});

    auto cache = load_hash_cache(hash_cache_path());
    // Without a selected locale, the plan keeps only files whose locale is blank or "common". The
    // `false` turns repair off, so a cached digest with matching time and size stands in for
    // hashing, except for addons. A failed plan returns before the save, and the digests it added
    // go with it.
    auto plan =
        plan_patch(m, root, selected_locale.value_or(std::string()), *cache, PlanOptions{false, options.hash_threads});
    if (!plan) return Err(std::move(plan).error());
    (void)cache->save();  // a check that cannot save its digests only costs the next one time

    PatchCheckResult result;
    // Files filtered out by locale or features have no entry and are not counted, not even as
    // skipped. A replaced file adds its full manifest size, whatever is on disk: a missing file of
    // 10 bytes, a replaced one of 4 and a skipped one of 7 give a bytes_total of 14.
    for (const auto& entry : plan.value()) {
        switch (entry.action) {
            case PatchAction::Skip: ++result.files_to_skip; break;
            case PatchAction::Replace:
                ++result.files_to_replace;
                result.bytes_total += entry.file.size;
                break;
            case PatchAction::Download:
                ++result.files_to_download;
                result.bytes_total += entry.file.size;
                break;
        }
    }
    // Taken from the manifest without looking at the disk, so a listed path that is already gone
    // still counts.
    result.files_to_delete = std::uint32_t(m.deletions.size());
    result.manifest_version = m.version;

    log::info(log::kPatcherTarget, "patcher_check done",
              {log::display("manifest_version", result.manifest_version),
               log::number("to_download", result.files_to_download), log::number("to_replace", result.files_to_replace),
               log::number("to_skip", result.files_to_skip), log::number("to_delete", result.files_to_delete)});
    return result;
}

}  // namespace brisvale::patcher
