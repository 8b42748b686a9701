#pragma once
// The realm list of every client locale: Data/<locale>/realmlist.wtf.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/realmlist/realmlist_error.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::realmlist {

struct RealmlistInfo {
    std::vector<std::string> locales;   // locale names, in locale-list order
    std::optional<std::string> server;  // read: the server all locales agree on; write: what was written
    std::vector<std::string> paths;     // realmlist.wtf path texts, same order as locales

    // {"locales":[…],"server":…,"paths":[…]}
    Json to_json() const;
};

// Which server the locales' realm lists name; none when they disagree or name nothing. A missing,
// unreadable or non-UTF-8 file names nothing and is no error.
Result<RealmlistInfo, RealmlistError> realmlist_read(std::string_view install_dir);

// Writes "set realmlist {server}\n" (the server trimmed of white space) into every locale's
// realmlist.wtf, each through a new file beside it that is flushed and renamed into place (a crash
// never leaves a file empty). An empty server, and one holding a control character (a line break
// would add lines of its own), are refused before the install folder is looked at; the first
// failing file ends the call, files written before it keep the new line.
Result<RealmlistInfo, RealmlistError> realmlist_write(std::string_view install_dir, std::string_view server);

}  // namespace brisvale::realmlist
