/*
 * Turns an error's kind and detail into the sentence shown to the user. Each kind has a fixed
 * text, and most append or embed `detail`, whose meaning depends on the kind: a reason, a platform
 * name or a key id.
 */
#include "platform/updater/update_error.h"

namespace brisvale::updater {

std::string UpdateError::message() const {
    // Three kinds ignore `detail`: NoUpdatePending, SignatureInvalid and CommentInvalid. With no
    // default case, compilers can warn when a new kind lacks a text.
    switch (kind) {
        case UpdateErrorKind::FeedUnreachable: return "couldn't reach the update feed: " + detail;
        case UpdateErrorKind::FeedMalformed: return "update feed is malformed: " + detail;
        case UpdateErrorKind::NoPackage: return "update feed has no package for " + detail;
        case UpdateErrorKind::NoUpdatePending: return "no update to install \u2014 check for one first";
        case UpdateErrorKind::DownloadFailed: return "update download failed: " + detail;
        case UpdateErrorKind::PublicKeyInvalid: return "update public key is invalid: " + detail;
        case UpdateErrorKind::SignatureMalformed: return "update signature is malformed: " + detail;
        case UpdateErrorKind::KeyMismatch: return "update was signed with another key (" + detail + ")";
        case UpdateErrorKind::SignatureInvalid: return "update signature does not match the package";
        case UpdateErrorKind::CommentInvalid: return "update signature's trusted comment does not verify";
        case UpdateErrorKind::WrongVersion: return "update is signed for another version: " + detail;
        case UpdateErrorKind::InstallFailed: return "couldn't replace the launcher: " + detail;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace brisvale::updater
