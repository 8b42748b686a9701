// Every backup error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/backup/backup_error.h"

namespace brisvale::backup {
namespace {

TEST(BackupErrorText, EveryKindRendersItsFixedText) {
    struct Case {
        BackupErrorKind kind;
        const char* text;
    } cases[] = {
        {BackupErrorKind::InstallDirInvalid, "install dir invalid: {x}"},
        {BackupErrorKind::NoWtf, "no WTF folder found \xE2\x80\x94 have you run the game once?"},
        {BackupErrorKind::Io, "i/o error: {x}"},
        {BackupErrorKind::Zip, "zip error: {x}"},
        {BackupErrorKind::UnsafePath, "unsafe path: {x}"},
    };
    for (const auto& c : cases) EXPECT_EQ((BackupError{c.kind, "{x}"}.message()), c.text);
}

}  // namespace
}  // namespace brisvale::backup
