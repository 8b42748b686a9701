#pragma once
#include <string>

namespace brisvale::backup {

// Why a WTF backup or restore failed; the message is what the page shows.
enum class BackupErrorKind {
    InstallDirInvalid,  // the failure text of canonical_install_dir
    NoWtf,              // carries nothing
    Io,                 // the operating system's (or the reader's) message
    Zip,                // the ZIP reader's or writer's message
    UnsafePath,         // the install-path guard's message
};

struct BackupError {
    BackupErrorKind kind;
    std::string detail;

    std::string message() const;
};

}  // namespace brisvale::backup
