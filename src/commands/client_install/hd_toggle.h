#pragma once
// The optional high-definition sound-cache patch: whether it is active, and switching it off
// (moved to `.brisvale-backup` and listed in the features file, so patch runs leave it out) and
// on again. All paths are built from the install folder exactly as given.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/result.h"

namespace brisvale::client_install {

inline constexpr const char* kHdPatchPath = "Data/Cache/SoundCache-patch-15595.mpq";
inline constexpr const char* kHdPatchUpperPath = "Data/Cache/SoundCache-patch-15595.MPQ";
inline constexpr const char* kBackupFolderName = ".brisvale-backup";
// Files of the patch under this size are deleted rather than kept when switched off.
inline constexpr std::uintmax_t kHdBackupMinSize = 1024 * 1024;

enum class WodHdStatus { Enabled, Disabled, Missing };

// "enabled", "disabled" or "missing".
const char* wod_hd_status_text(WodHdStatus status);

struct HdToggleError {
    // AlreadyRunning carries the guard's words for the operation that holds the folder,
    // LockFolderUnusable its words for the folder of its locks.
    enum class Kind { InstallNotFound, Io, Json, AlreadyRunning, LockFolderUnusable };
    Kind kind;
    std::string detail;

    // "install folder not found or inaccessible", "io: {}", "json: {}" or, for AlreadyRunning
    // and LockFolderUnusable, the guard's words ("a patch operation is already running for this
    // install folder", "cannot use the lock folder {folder}: {system text}", …).
    std::string message() const;
};

// Every live copy of the patch. Where letter case matters (Linux) each spelling of the path is a
// file of its own, and older launchers restored the patch as ".MPQ" beside the ".mpq" a patch run
// fetched: the manifest's ".mpq" spelling comes first, then ".MPQ", then any other spelling of the
// whole path (folders included) in name order. Only a regular file at a name counts as a copy (a
// link there is not followed); so it does for the backup and the older ".disabled" form.
std::vector<std::filesystem::path> live_hd_patch_files(const std::filesystem::path& install_dir);

// The live copy the status looks at, if any: the ".MPQ" spelling, else the first of
// live_hd_patch_files.
std::optional<std::filesystem::path> find_hd_patch_file(const std::filesystem::path& install_dir);

// `.brisvale-backup/Data/Cache/SoundCache-patch-15595.mpq` under the install folder.
std::filesystem::path hd_backup_path(const std::filesystem::path& install_dir);

// Takes over the older switched-off form (the patch path with ".disabled" appended) into the
// backup and lists the patch in `disabled`. Answers whether such a file was found.
bool reconcile_hd_patch(const std::filesystem::path& install_dir, std::set<std::string>& disabled);

// The current status. Never fails. When an older ".disabled" file is taken over, the choice is
// saved in the features file, so that the next patch run does not fetch the patch again.
WodHdStatus hd_patch_status(const std::filesystem::path& install_dir);

// The status as the disk shows it, moving nothing: for while another operation writes the folder.
// An older ".disabled" file counts as switched off without being taken over.
WodHdStatus hd_patch_status_as_found(const std::filesystem::path& install_dir);

// Switches the patch on or off and answers the status afterwards. Off takes every live copy
// away (the first of 1 MiB or more in live_hd_patch_files' order, so the manifest's spelling
// before an older one, into the backup, unless one is there already); on puts the
// backup back under the manifest's spelling, kHdPatchPath, after removing every live copy, so
// that exactly one copy is live and the next patch check finds it where the manifest says.
Result<WodHdStatus, HdToggleError> wod_hd_set_enabled(const std::filesystem::path& install_dir, bool enabled);

}  // namespace brisvale::client_install
