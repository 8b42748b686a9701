/*
 * Finds the locale folders of a game install by listing Data and keeping the entries that pass a
 * name test and a folder test. The kept entries are sorted before they are returned, and a success
 * holds at least one folder.
 */
#include "commands/realmlist/locale_dirs.h"

#include <algorithm>
#include <system_error>

#include "lib/os_error.h"

namespace brisvale::realmlist {
namespace {

bool is_locale_name(const std::string& name) {
    if (name.size() != 4) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

Result<std::vector<LocaleDir>, RealmlistError> list_locale_dirs(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(root / "Data", ec);
    if (ec) return Err(RealmlistError{RealmlistErrorKind::InstallNotFound, "Data/ missing: " + os_error_text(ec)});

    std::vector<LocaleDir> kept;
    // An error while the listing is under way ends it; what was kept so far stands.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code status_ec;
        // A separate error code keeps one bad entry, such as a dangling link, from ending the
        // whole listing: that entry is just skipped.
        auto status = fs::status(it->path(), status_ec);
        if (status_ec || !fs::is_directory(status)) continue;
        std::string name = it->path().filename().native();
        if (!is_locale_name(name)) continue;
        kept.push_back(LocaleDir{std::move(name), it->path()});
    }
    // Directory order is unspecified, so sorting gives callers a repeatable order, such as deDE
    // before enGB.
    std::stable_sort(kept.begin(), kept.end(), [](const LocaleDir& a, const LocaleDir& b) { return a.name < b.name; });
    if (kept.empty()) return Err(RealmlistError{RealmlistErrorKind::NoLocaleFolder, {}});
    return kept;
}

}  // namespace brisvale::realmlist
