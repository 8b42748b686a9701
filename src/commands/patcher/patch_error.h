#pragma once
// The one error kind of every patcher operation (check, run, repair, downloads). Its texts are
// what the page shows and matches on ("cancel" means a quiet stop), so they are fixed here.
#include <string>

#include "lib/install_folder_guard.h"

namespace brisvale::patcher {

enum class PatchErrorKind {
    ManifestUnreachable,  // "couldn't reach manifest server: {}"
    ManifestMalformed,    // "manifest is malformed: {}"
    DownloadFailed,       // "download failed for {path}: {}"
    HashMismatch,         // "hash mismatch for {path} after retry — server may be corrupt"
    WriteFailed,          // "couldn't write to install folder: {}"
    UnsafeInstallPath,    // "install path is unsafe: {}"
    InstallRootMissing,   // "install root does not exist: {}"
    CancelledByUser,      // "operation cancelled by user"
    AlreadyRunning,       // the guard's words for the holder, e.g. "a patch operation is already running for
                          // this install folder"
    LockFolderUnusable,   // the guard's words, "cannot use the lock folder {folder}: {system text}"
};

struct PatchError {
    PatchErrorKind kind;
    std::string first;   // the carried text; the manifest path for DownloadFailed / HashMismatch
    std::string second;  // DownloadFailed only: the failure text

    static PatchError manifest_unreachable(std::string t) {
        return {PatchErrorKind::ManifestUnreachable, std::move(t), {}};
    }
    static PatchError manifest_malformed(std::string t) {
        return {PatchErrorKind::ManifestMalformed, std::move(t), {}};
    }
    static PatchError download_failed(std::string path, std::string t) {
        return {PatchErrorKind::DownloadFailed, std::move(path), std::move(t)};
    }
    static PatchError hash_mismatch(std::string path) { return {PatchErrorKind::HashMismatch, std::move(path), {}}; }
    static PatchError write_failed(std::string t) { return {PatchErrorKind::WriteFailed, std::move(t), {}}; }
    static PatchError unsafe_install_path(std::string t) {
        return {PatchErrorKind::UnsafeInstallPath, std::move(t), {}};
    }
    static PatchError install_root_missing(std::string t) {
        return {PatchErrorKind::InstallRootMissing, std::move(t), {}};
    }
    static PatchError cancelled() { return {PatchErrorKind::CancelledByUser, {}, {}}; }
    // Another operation writes the folder; `holder` is its kind, which decides the words.
    static PatchError already_running(FolderWork holder = FolderWork::Patch) {
        return {PatchErrorKind::AlreadyRunning, already_running_text(holder), {}};
    }
    // The install folder could not be claimed: InstallRootMissing with the system's text when it
    // cannot be looked at, else the guard's words (a holder, named or not, or the lock folder).
    static PatchError claim_refused(const FolderClaimRefusal& refusal);

    std::string message() const;
    bool operator==(const PatchError&) const = default;
};

}  // namespace brisvale::patcher
