/*
 * Turns a failure's kind into the text shown to the user, and a refused folder claim into such a
 * failure; the detail follows a fixed prefix, stands alone or is left out, depending on the kind.
 */
#include "commands/client_install/client_install_error.h"

#include "lib/text/echo_cut.h"

namespace brisvale::client_install {

std::string ClientInstallError::message() const {
    switch (kind) {
        case Kind::InstallRootMissing: return "install root does not exist: " + detail;
        case Kind::UnsafeInstallPath: return "install path is unsafe: " + detail;
        case Kind::DownloadFailed: return "download failed: " + detail;
        // The escapes are the UTF-8 bytes of an em dash; detail is not used here.
        case Kind::HashMismatch: return "hash mismatch \xE2\x80\x94 server may be corrupt or zip URL is wrong";
        case Kind::ZipMalformed: return "zip is malformed: " + detail;
        case Kind::FilesystemError: return "filesystem error: " + detail;
        case Kind::CancelledByUser: return "operation cancelled by user";
        // The holder's text from the one table of such refusals (never "cancel": it is shown).
        case Kind::AlreadyRunning: return detail;
        case Kind::LockFolderUnusable: return detail;
    }
    // Reached only by a value outside the enumerators, since each case returns; with no default
    // label, compilers can warn when a new kind lacks a case.
    return "filesystem error: " + detail;
}

ClientInstallError install_claim_refused(const FolderClaimRefusal& refusal, const std::string& install_dir) {
    using Cause = FolderClaimRefusal::Cause;
    using Kind = ClientInstallError::Kind;
    switch (refusal.cause) {
        case Cause::FolderUnusable: return install_error(Kind::InstallRootMissing, cut_for_echo(install_dir));
        case Cause::LocksUnusable: return install_error(Kind::LockFolderUnusable, claim_refusal_text(refusal));
        case Cause::Held:
        case Cause::Busy: break;
    }
    // Held and Busy both leave the switch for this line, so they differ only in the guard's words.
    return install_error(Kind::AlreadyRunning, claim_refusal_text(refusal));
}

}  // namespace brisvale::client_install
