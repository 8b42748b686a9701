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
        AlreadyRunning,  // carries already_running_text of the operation that holds the folder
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

}  // namespace brisvale::client_install
