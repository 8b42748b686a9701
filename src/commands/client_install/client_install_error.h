#pragma once
#include <string>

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
    };
    Kind kind;
    std::string detail;

    std::string message() const;
};

inline ClientInstallError install_error(ClientInstallError::Kind kind, std::string detail = {}) {
    return ClientInstallError{kind, std::move(detail)};
}

}  // namespace brisvale::client_install
