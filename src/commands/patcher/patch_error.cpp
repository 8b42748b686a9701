/*
 * Words patcher errors for display and turns a refused folder claim into such an error. Most kinds
 * put a fixed phrase before the carried text, while the two that come from the folder guard are
 * shown exactly as the guard worded them.
 */
#include "commands/patcher/patch_error.h"

#include "lib/os_error.h"

namespace brisvale::patcher {

std::string PatchError::message() const {
    switch (kind) {
        case PatchErrorKind::ManifestUnreachable: return "couldn't reach manifest server: " + first;
        case PatchErrorKind::ManifestMalformed: return "manifest is malformed: " + first;
        case PatchErrorKind::DownloadFailed: return "download failed for " + first + ": " + second;
        case PatchErrorKind::HashMismatch:
            return "hash mismatch for " + first + " after retry \u2014 server may be corrupt";
        case PatchErrorKind::WriteFailed: return "couldn't write to install folder: " + first;
        case PatchErrorKind::UnsafeInstallPath: return "install path is unsafe: " + first;
        case PatchErrorKind::InstallRootMissing: return "install root does not exist: " + first;
        case PatchErrorKind::CancelledByUser: return "operation cancelled by user";
        case PatchErrorKind::AlreadyRunning:
            // The holder's text from the one table of such refusals; none says "cancel", since
            // the page must show it rather than take it for a quiet stop.
            return first;
        case PatchErrorKind::LockFolderUnusable: return first;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

PatchError PatchError::claim_refused(const FolderClaimRefusal& refusal) {
    using Cause = FolderClaimRefusal::Cause;
    // FolderUnusable carries just the system's text, because message() adds the phrase before it.
    // Held and Busy leave the switch to share the return below; their difference survives only in
    // the guard's words.
    switch (refusal.cause) {
        case Cause::FolderUnusable: return install_root_missing(os_error_text(refusal.errnum));
        case Cause::LocksUnusable: return {PatchErrorKind::LockFolderUnusable, claim_refusal_text(refusal), {}};
        case Cause::Held:
        case Cause::Busy: break;
    }
    return {PatchErrorKind::AlreadyRunning, claim_refusal_text(refusal), {}};
}

}  // namespace brisvale::patcher
