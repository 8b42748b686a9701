#pragma once
// The one error kind of the self-updater. Its texts reach the update notice unchanged ("Update
// failed. " followed by the text), so they are fixed here.
#include <string>

namespace brisvale::updater {

enum class UpdateErrorKind {
    FeedUnreachable,     // "couldn't reach the update feed: {}"
    FeedMalformed,       // "update feed is malformed: {}"
    NoPackage,           // "update feed has no package for {platform}"
    NoUpdatePending,     // "no update to install — check for one first"
    DownloadFailed,      // "update download failed: {}"
    PublicKeyInvalid,    // "update public key is invalid: {}"
    SignatureMalformed,  // "update signature is malformed: {}"
    KeyMismatch,         // "update was signed with another key ({key id})"
    SignatureInvalid,    // "update signature does not match the package"
    CommentInvalid,      // "update signature's trusted comment does not verify"
    WrongVersion,        // "update is signed for another version: {}" (the comment found and the one expected)
    InstallFailed,       // "couldn't replace the launcher: {}"
};

struct UpdateError {
    UpdateErrorKind kind;
    std::string detail;

    std::string message() const;
    bool operator==(const UpdateError&) const = default;
};

}  // namespace brisvale::updater
