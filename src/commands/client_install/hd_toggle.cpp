#include "commands/client_install/hd_toggle.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "commands/patcher/features_file.h"
#include "lib/os_error.h"
#include "lib/text/ascii.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;

// Present: a regular file at the name itself. A link there is not followed, and a named pipe, a
// socket or a device holds no patch: taken for the backup, it would let switching off delete the
// live patch with nothing kept, and switching on move it to the live name.
bool is_present_file(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string& lower_patch_path() {
    static const std::string lower = patcher::lowercase_path(kHdPatchPath);
    return lower;
}

void remove_ignoring_errors(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

HdToggleError io_error(const std::error_code& ec) { return HdToggleError{HdToggleError::Kind::Io, os_error_text(ec)}; }

Status<HdToggleError> create_parents(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return Err(io_error(ec));
    return ok_unit;
}

Status<HdToggleError> move_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return Err(io_error(ec));
    return ok_unit;
}

Status<HdToggleError> save_features(const fs::path& install_dir, const std::set<std::string>& disabled) {
    auto written = patcher::write_features_file(install_dir, disabled);
    if (!written) {
        const auto& e = written.error();
        const auto kind = e.kind == patcher::FeaturesWriteError::Kind::Serialize ? HdToggleError::Kind::Json
                                                                                 : HdToggleError::Kind::Io;
        return Err(HdToggleError{kind, e.message});
    }
    return ok_unit;
}

// The status from a set that reconcile_hd_patch has already seen.
WodHdStatus status_from(const fs::path& install_dir, const std::set<std::string>& disabled) {
    if (disabled.count(lower_patch_path()) > 0) return WodHdStatus::Disabled;
    return find_hd_patch_file(install_dir) ? WodHdStatus::Enabled : WodHdStatus::Missing;
}

}  // namespace

const char* wod_hd_status_text(WodHdStatus status) {
    switch (status) {
        case WodHdStatus::Enabled: return "enabled";
        case WodHdStatus::Disabled: return "disabled";
        case WodHdStatus::Missing: return "missing";
    }
    return "missing";
}

std::string HdToggleError::message() const {
    switch (kind) {
        case Kind::InstallNotFound: return "install folder not found or inaccessible";
        case Kind::Io: return "io: " + detail;
        case Kind::Json: return "json: " + detail;
        case Kind::AlreadyRunning: return detail;
        case Kind::LockFolderUnusable: return detail;
    }
    return "io: " + detail;
}

std::vector<fs::path> live_hd_patch_files(const fs::path& install_dir) {
    std::vector<fs::path> live;
    // The manifest's spelling first: switching off keeps the first copy of 1 MiB or more and drops
    // the rest, and the copy a patch run fetched is the one whose digest the next check expects.
    for (const char* relative : {kHdPatchPath, kHdPatchUpperPath}) {
        fs::path candidate = install_dir / relative;
        if (is_present_file(candidate)) live.push_back(candidate);
    }
    // Any other spelling: each part of the path matched ignoring letter case, folder by folder.
    std::vector<fs::path> level{install_dir};
    std::string_view rest = kHdPatchPath;
    while (!rest.empty() && !level.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        std::vector<fs::path> next;
        for (const auto& folder : level) {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                if (ascii_iequal(it->path().filename().native(), part)) next.push_back(it->path());
            }
        }
        level = std::move(next);
    }
    std::sort(level.begin(), level.end());
    for (const auto& candidate : level) {
        if (is_present_file(candidate) && std::find(live.begin(), live.end(), candidate) == live.end()) {
            live.push_back(candidate);
        }
    }
    return live;
}

std::optional<fs::path> find_hd_patch_file(const fs::path& install_dir) {
    auto live = live_hd_patch_files(install_dir);
    if (live.empty()) return std::nullopt;
    const fs::path upper = install_dir / kHdPatchUpperPath;
    if (std::find(live.begin(), live.end(), upper) != live.end()) return upper;
    return live.front();
}

fs::path hd_backup_path(const fs::path& install_dir) {
    fs::path out = install_dir / kBackupFolderName;
    std::string_view rest = kHdPatchPath;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto part = rest.substr(0, slash);
        if (!part.empty()) out /= part;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return out;
}

bool reconcile_hd_patch(const fs::path& install_dir, std::set<std::string>& disabled) {
    const fs::path legacy_names[] = {install_dir / (std::string(kHdPatchUpperPath) + ".disabled"),
                                     install_dir / (std::string(kHdPatchPath) + ".disabled")};
    for (const auto& legacy : legacy_names) {
        if (!is_present_file(legacy)) continue;
        const fs::path backup = hd_backup_path(install_dir);
        if (is_present_file(backup)) {
            remove_ignoring_errors(legacy);
        } else {
            std::error_code ec;
            fs::create_directories(backup.parent_path(), ec);
            if (!ec) {
                fs::rename(legacy, backup, ec);
                if (!ec) {
                    for (const auto& live : live_hd_patch_files(install_dir)) remove_ignoring_errors(live);
                }
            }
        }
        disabled.insert(lower_patch_path());
        return true;
    }
    return false;
}

WodHdStatus hd_patch_status(const fs::path& install_dir) {
    if (!is_folder(install_dir)) return WodHdStatus::Missing;
    auto disabled = patcher::read_features_file(install_dir);
    if (reconcile_hd_patch(install_dir, disabled)) {
        // The ".disabled" file is gone now; only the features file still says "switched off".
        // A failed write leaves the status as it is: this command has no failure of its own.
        (void)save_features(install_dir, disabled);
    }
    return status_from(install_dir, disabled);
}

WodHdStatus hd_patch_status_as_found(const fs::path& install_dir) {
    if (!is_folder(install_dir)) return WodHdStatus::Missing;
    auto disabled = patcher::read_features_file(install_dir);
    // The older switched-off form says "off" as the list does; taking it over waits for a call
    // that may move files.
    for (const char* spelling : {kHdPatchUpperPath, kHdPatchPath}) {
        if (is_present_file(install_dir / (std::string(spelling) + ".disabled"))) disabled.insert(lower_patch_path());
    }
    return status_from(install_dir, disabled);
}

Result<WodHdStatus, HdToggleError> wod_hd_set_enabled(const fs::path& install_dir, bool enabled) {
    if (!is_folder(install_dir)) return Err(HdToggleError{HdToggleError::Kind::InstallNotFound, {}});
    auto disabled = patcher::read_features_file(install_dir);
    reconcile_hd_patch(install_dir, disabled);
    const fs::path backup = hd_backup_path(install_dir);

    if (enabled) {
        if (is_present_file(backup)) {
            for (const auto& live : live_hd_patch_files(install_dir)) remove_ignoring_errors(live);
            // The manifest's spelling: where letter case matters, any other would be a second
            // file that the next check does not find, and the next run fetches the patch again.
            const fs::path target = install_dir / kHdPatchPath;
            if (auto made = create_parents(target); !made) return Err(made.error());
            if (auto moved = move_file(backup, target); !moved) return Err(moved.error());
        }
        disabled.erase(lower_patch_path());
    } else {
        // Every live copy goes, or the status would say "disabled" while the client still loads one.
        for (const auto& live : live_hd_patch_files(install_dir)) {
            std::error_code ec;
            const auto size = fs::file_size(live, ec);
            if (ec || size < kHdBackupMinSize) {
                remove_ignoring_errors(live);
            } else if (is_present_file(backup)) {
                remove_ignoring_errors(live);
            } else {
                if (auto made = create_parents(backup); !made) return Err(made.error());
                if (auto moved = move_file(live, backup); !moved) return Err(moved.error());
            }
        }
        disabled.insert(lower_patch_path());
    }
    if (auto saved = save_features(install_dir, disabled); !saved) return Err(saved.error());
    return hd_patch_status(install_dir);
}

}  // namespace brisvale::client_install
