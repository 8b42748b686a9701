/*
 * Builds the failure texts of backup and restore: the helpers join subject and reason into detail,
 * and message() puts the prefix for the kind before it.
 */
#include "commands/backup/backup_error.h"

#include <fmt/format.h>

#include "lib/game_folder.h"
#include "lib/text/echo_cut.h"

namespace brisvale::backup {

std::string BackupError::message() const {
    switch (kind) {
        case BackupErrorKind::InstallDirInvalid: return fmt::format("install dir invalid: {}", detail);
        // The one kind whose text ignores detail, so it can be left empty.
        case BackupErrorKind::NoWtf: return "no WTF folder found \u2014 have you run the game once?";
        case BackupErrorKind::Io: return fmt::format("i/o error: {}", detail);
        case BackupErrorKind::Zip: return fmt::format("zip error: {}", detail);
        case BackupErrorKind::UnsafePath: return fmt::format("unsafe path: {}", detail);
    }
    // Only a number cast into the enum from outside it gets here.
    return detail;
}

BackupError error_about(BackupErrorKind kind, std::string_view what, std::string_view why) {
    // Only what is shortened, never why. Io about "WTF/a.lua" with "denied" reads "i/o error:
    // WTF/a.lua: denied" from message().
    return BackupError{kind, fmt::format("{}: {}", cut_for_echo(what), why)};
}

BackupError path_error(BackupErrorKind kind, const std::filesystem::path& path, std::string_view why) {
    return error_about(kind, path_text(path), why);
}

}  // namespace brisvale::backup
