#include "commands/backup/backup_error.h"

#include <fmt/format.h>

namespace brisvale::backup {

std::string BackupError::message() const {
    switch (kind) {
        case BackupErrorKind::InstallDirInvalid: return fmt::format("install dir invalid: {}", detail);
        case BackupErrorKind::NoWtf: return "no WTF folder found \u2014 have you run the game once?";
        case BackupErrorKind::Io: return fmt::format("i/o error: {}", detail);
        case BackupErrorKind::Zip: return fmt::format("zip error: {}", detail);
        case BackupErrorKind::UnsafePath: return fmt::format("unsafe path: {}", detail);
    }
    // Only a number cast into the enum from outside it gets here.
    return detail;
}

}  // namespace brisvale::backup
