#pragma once
#include <string>

namespace brisvale::realmlist {

// Why a realm-list or Config.wtf command failed; the message is what the page shows.
enum class RealmlistErrorKind {
    InstallNotFound,  // the failure text of canonical_install_dir, or "Data/ missing: {os error}"
    NoLocaleFolder,   // carries nothing
    WriteFailed,      // "server is empty", or "{path}: {error}"
    UnsafePath,       // the install-path guard's message
};

struct RealmlistError {
    RealmlistErrorKind kind;
    std::string detail;

    std::string message() const;
};

}  // namespace brisvale::realmlist
