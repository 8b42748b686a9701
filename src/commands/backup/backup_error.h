#pragma once
#include <filesystem>
#include <string>
#include <string_view>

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

// An error of `kind` about `what`, an archive entry's name or a path as text: "{what}: {why}",
// `what` cut for display (cut_for_echo), so that a path thousands of levels deep still gives a
// message to read.
BackupError error_about(BackupErrorKind kind, std::string_view what, std::string_view why);
// The same about a path (path_text).
BackupError path_error(BackupErrorKind kind, const std::filesystem::path& path, std::string_view why);

}  // namespace brisvale::backup
