#pragma once
#include <string>

#include "lib/install_folder_guard.h"

namespace brisvale::client_install {

// Why a base-client install failed. The text is what the user interface shows (and scans for
// "cancel").
struct ClientInstallError {
    enum class Kind {
        InstallRootMissing,  // carries the install folder as received
        UnsafeInstallPath,
        DownloadFailed,
        HashMismatch,
        ZipMalformed,
        FilesystemError,
        CancelledByUser,
        AlreadyRunning,      // carries the guard's words for the operation that holds the folder
        LockFolderUnusable,  // carries the guard's words for the folder of its locks
    };
    Kind kind;
    std::string detail;

    std::string message() const;
};

inline ClientInstallError install_error(ClientInstallError::Kind kind, std::string detail = {}) {
    return ClientInstallError{kind, std::move(detail)};
}

// Another operation writes the install folder; `holder` is its kind, which decides the words.
inline ClientInstallError install_already_running(FolderWork holder) {
    return ClientInstallError{ClientInstallError::Kind::AlreadyRunning, already_running_text(holder)};
}

// The install folder could not be claimed: InstallRootMissing with the folder as received when
// it cannot be looked at, else the guard's words (a holder, named or not, or the lock folder).
ClientInstallError install_claim_refused(const FolderClaimRefusal& refusal, const std::string& install_dir);

}  // namespace brisvale::client_install
