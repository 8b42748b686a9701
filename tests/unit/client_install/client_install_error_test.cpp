// Every base-client error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/hd_toggle.h"
#include "support/error_texts.h"

namespace brisvale::client_install {
namespace {

TEST(ClientInstallErrorText, EveryKindRendersItsFixedText) {
    using Kind = ClientInstallError::Kind;
    test::expect_error_texts<ClientInstallError, Kind>({
        {Kind::InstallRootMissing, "install root does not exist: {x}"},
        {Kind::UnsafeInstallPath, "install path is unsafe: {x}"},
        {Kind::DownloadFailed, "download failed: {x}"},
        {Kind::HashMismatch, "hash mismatch \xE2\x80\x94 server may be corrupt or zip URL is wrong"},
        {Kind::ZipMalformed, "zip is malformed: {x}"},
        {Kind::FilesystemError, "filesystem error: {x}"},
        {Kind::CancelledByUser, "operation cancelled by user"},
        {Kind::AlreadyRunning, "{x}"},      // the holder's text, as carried
        {Kind::LockFolderUnusable, "{x}"},  // the lock folder's text, as carried
    });
    EXPECT_EQ(install_already_running(FolderWork::Patch).message(),
              "a patch operation is already running for this install folder");
    EXPECT_EQ(install_already_running(FolderWork::ClientInstall).message(),
              "a client install is already running for this install folder");
}

TEST(HdToggleErrorText, EveryKindRendersItsFixedText) {
    using Kind = HdToggleError::Kind;
    test::expect_error_texts<HdToggleError, Kind>({
        {Kind::InstallNotFound, "install folder not found or inaccessible"},
        {Kind::Io, "io: {x}"},
        {Kind::Json, "json: {x}"},
        {Kind::AlreadyRunning, "{x}"},      // the holder's text, as carried
        {Kind::LockFolderUnusable, "{x}"},  // the lock folder's text, as carried
    });
}

}  // namespace
}  // namespace brisvale::client_install
