#pragma once
// The client language: the first `SET locale "xxXX"` line of WTF/Config.wtf.
#include <optional>
#include <string>
#include <string_view>

#include "commands/realmlist/realmlist_error.h"
#include "lib/result.h"

namespace brisvale::realmlist {

// The nine client locales the launcher writes, compared byte for byte.
bool is_accepted_locale(std::string_view locale);

// `SET locale "enGB"`
std::string locale_line(std::string_view locale);

// What setting the locale does to the text of Config.wtf.
struct LocaleEdit {
    bool already_set = false;     // the first SET locale line is the target line: nothing to write
    std::string matched_line;     // that line's content after its leading blanks, when one matched
    bool found_existing = false;  // a SET locale line was replaced (else one was appended)
    bool crlf = false;            // when appending: the appended line ends with CR LF
    std::string new_text;
};

// Replaces the first SET locale line (its leading blanks dropped, its ending kept) or appends the
// target line in the file's line-ending style; every other byte stays as it was.
LocaleEdit plan_locale_edit(std::string_view text, std::string_view locale);

// What the file holds after a write, for the log.
struct LocaleCheck {
    std::optional<std::string> line;  // the first SET locale line, after its leading blanks
    std::size_t lines_scanned = 0;    // lines looked at, the matching line included
};
LocaleCheck find_locale_line(std::string_view text);

// Makes WTF/Config.wtf name `locale`. True when the file was rewritten; false when it does not
// exist (none is created) or already holds the target line. The new text goes to
// Config.wtf.brisvale-tmp, reaches the disk and is renamed over the old file, so the old file is
// never lost; on failure the temporary file is removed.
Result<bool, RealmlistError> config_wtf_set_locale(std::string_view install_dir, std::string_view locale);

}  // namespace brisvale::realmlist
