#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "commands/realmlist/realmlist_error.h"
#include "lib/result.h"

namespace brisvale::realmlist {

struct LocaleDir {
    std::string name;  // four ASCII letters, the client locale
    std::filesystem::path path;
};

// The locale folders directly inside `Data` of the canonical install folder: folders (links
// followed) whose names are exactly four ASCII letters, sorted by the bytes of the name. Fails
// with InstallNotFound ("Data/ missing: …") when Data cannot be listed and NoLocaleFolder when
// none is there.
Result<std::vector<LocaleDir>, RealmlistError> list_locale_dirs(const std::filesystem::path& root);

}  // namespace brisvale::realmlist
