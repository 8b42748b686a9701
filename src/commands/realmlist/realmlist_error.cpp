#include "commands/realmlist/realmlist_error.h"

#include <fmt/format.h>

namespace brisvale::realmlist {

std::string RealmlistError::message() const {
    switch (kind) {
        case RealmlistErrorKind::InstallNotFound:
            return fmt::format("install folder not found or inaccessible: {}", detail);
        case RealmlistErrorKind::NoLocaleFolder:
            return "no `Data/<locale>/` folder in install \u2014 is this a Cataclysm install?";
        case RealmlistErrorKind::WriteFailed: return fmt::format("couldn't write realmlist.wtf: {}", detail);
        case RealmlistErrorKind::UnsafePath: return fmt::format("unsafe path: {}", detail);
    }
    // Only a number cast into the enum from outside it gets here.
    return detail;
}

}  // namespace brisvale::realmlist
