// Every backup error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/backup/backup_error.h"
#include "support/error_texts.h"

namespace brisvale::backup {
namespace {

TEST(BackupErrorText, EveryKindRendersItsFixedText) {
    test::expect_error_texts<BackupError, BackupErrorKind>({
        {BackupErrorKind::InstallDirInvalid, "install dir invalid: {x}"},
        {BackupErrorKind::NoWtf, "no WTF folder found \xE2\x80\x94 have you run the game once?"},
        {BackupErrorKind::Io, "i/o error: {x}"},
        {BackupErrorKind::Zip, "zip error: {x}"},
        {BackupErrorKind::UnsafePath, "unsafe path: {x}"},
    });
}

}  // namespace
}  // namespace brisvale::backup
