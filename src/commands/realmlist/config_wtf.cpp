/*
 * Sets the locale line in the client's WTF/Config.wtf and keeps the other lines as they are. The
 * edit is planned in memory from the whole text, written to a temporary file beside the target and
 * renamed over it; the file is then read again and the outcome logged. The answer is true once the
 * rename has happened, false when there is no file or the line is already right, and an error
 * otherwise.
 */
#include "commands/realmlist/config_wtf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "commands/realmlist/text_file.h"
#include "lib/files/link_target.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/whole_file.h"
#include "lib/files/working_names.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"
#include "lib/text/ascii.h"
#include "lib/text/echo_cut.h"

namespace brisvale::realmlist {
namespace {

using log::kRealmlistTarget;

constexpr std::array<std::string_view, 9> kAcceptedLocales = {"enGB", "enUS", "deDE", "frFR", "esES",
                                                              "ruRU", "koKR", "zhCN", "zhTW"};

// Both views point into the text being walked, so a Line must not outlive it.
struct Line {
    std::string_view content;
    std::string_view ending;  // "\r\n", "\n" or nothing
};

// Cuts the text after each line feed; a carriage return not followed by a line feed is content.
template <class Visit>
void for_each_line(std::string_view text, Visit visit) {
    // The text "a\r\nb" gives "a" with "\r\n", then "b" with no ending. Empty text gives no line,
    // and a final line feed does not add an empty one. The visitor returns false to stop early.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            if (!visit(Line{text.substr(start), {}})) return;
            break;
        }
        // The feed > start test keeps the look back inside this line. For "ab\r\n" the feed is at
        // 3 and the content ends at 2, which leaves an ending of 3 + 1 - 2 = 2 characters.
        std::size_t content_end = (feed > start && text[feed - 1] == '\r') ? feed - 1 : feed;
        if (!visit(Line{text.substr(start, content_end - start), text.substr(content_end, feed + 1 - content_end)})) {
            return;
        }
        start = feed + 1;
    }
}

std::string_view without_leading_blanks(std::string_view content) {
    std::size_t i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
    return content.substr(i);
}

bool is_locale_setting(std::string_view content) {
    std::string_view rest = without_leading_blanks(content);
    // The space at the end of the prefix makes sure that the whole setting name matched, so a
    // longer name beginning with "locale" is not taken for it.
    return ascii_istarts_with(rest, "set locale ");
}

RealmlistError write_failed(const std::string& shown_path, std::string_view why) {
    return RealmlistError{RealmlistErrorKind::WriteFailed, fmt::format("{}: {}", shown_path, why)};
}

}  // namespace

// The comparison is exact, so "engb" is refused. As only these codes reach the written line, it
// can never gain a quote or a line break from the caller.
bool is_accepted_locale(std::string_view locale) {
    for (auto accepted : kAcceptedLocales) {
        if (accepted == locale) return true;
    }
    return false;
}

std::string locale_line(std::string_view locale) { return fmt::format("SET locale \"{}\"", locale); }

// With enUS, the line set locale "deDE" becomes SET locale "enUS" and keeps its own line ending.
// Only the first locale line is replaced; later ones are copied like other text.
LocaleEdit plan_locale_edit(std::string_view text, std::string_view locale) {
    const std::string target = locale_line(locale);
    LocaleEdit edit;
    for_each_line(text, [&](const Line& line) {
        if (!edit.found_existing && is_locale_setting(line.content)) {
            std::string_view current = without_leading_blanks(line.content);
            edit.matched_line = std::string(current);
            // Leading blanks are ignored but letter case is not: an indented correct line counts
            // as set, while set locale "enUS" in small letters is rewritten.
            if (current == target) {
                edit.already_set = true;
                return false;
            }
            edit.new_text += target;
            edit.new_text += line.ending;
            edit.found_existing = true;
            return true;
        }
        edit.new_text += line.content;
        edit.new_text += line.ending;
        return true;
    });
    if (edit.already_set) {
        // The walk stopped at the matching line, so the text gathered so far is only the part
        // before it and must not be written.
        edit.new_text.clear();
        return edit;
    }
    if (!edit.found_existing) {
        // One CRLF anywhere in the file is enough to give the appended line that ending.
        edit.crlf = text.find("\r\n") != std::string_view::npos;
        std::string_view ending = edit.crlf ? "\r\n" : "\n";
        // Closes an unfinished last line first, or the setting would run on from it: "a" becomes
        // "a", a line feed, then the new line. Empty text needs no such break.
        if (!edit.new_text.empty() && edit.new_text.back() != '\n') edit.new_text += ending;
        edit.new_text += target;
        edit.new_text += ending;
    }
    return edit;
}

// Reports the first locale line, the same one plan_locale_edit would replace. The count of scanned
// lines includes that line and stops there.
LocaleCheck find_locale_line(std::string_view text) {
    LocaleCheck check;
    for_each_line(text, [&](const Line& line) {
        ++check.lines_scanned;
        std::string_view content = line.content;
        // for_each_line leaves a carriage return in the content when no line feed follows it; it
        // is dropped here so that it does not end up in the reported line.
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        if (is_locale_setting(content)) {
            check.line = std::string(without_leading_blanks(content));
            return false;
        }
        return true;
    });
    return check;
}

Result<bool, RealmlistError> config_wtf_set_locale(std::string_view install_dir, std::string_view locale) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(RealmlistError{RealmlistErrorKind::InstallNotFound, root.error()});
    auto path = join_under_root(root.value(), "WTF/Config.wtf");
    if (!path) return Err(RealmlistError{RealmlistErrorKind::UnsafePath, path.error().message()});
    const std::filesystem::path& config = path.value();
    const std::string shown = path_text(config);

    log::info(kRealmlistTarget, "Config.wtf locale write: invoked",
              {log::display("path", shown), log::text("target_locale", locale)});
    // Tested after the path is resolved, so that the error can name the file, and before the file
    // is touched.
    if (!is_accepted_locale(locale)) {
        log::warn(kRealmlistTarget, "Config.wtf locale write: rejected (unknown locale)",
                  {log::text("target_locale", locale)});
        return Err(write_failed(shown, fmt::format("refusing to write unknown locale '{}'", cut_for_echo(locale))));
    }

    // A missing file is not created. The result is kept, because the permission bits found here
    // are given to the replacement below.
    struct stat st {};
    if (::stat(config.c_str(), &st) != 0) {
        log::info(kRealmlistTarget, "Config.wtf locale write: skipped (file does not exist)",
                  {log::display("path", shown)});
        return false;
    }
    auto old_text = read_utf8_file(config);
    if (!old_text) return Err(RealmlistError{RealmlistErrorKind::WriteFailed, old_text.error().message_naming(shown)});

    LocaleEdit edit = plan_locale_edit(old_text.value(), locale);
    if (edit.already_set) {
        log::info(kRealmlistTarget, "Config.wtf locale write: no-op (already at target)",
                  {log::display("path", shown), log::text("target_locale", locale),
                   log::text("existing_line", edit.matched_line)});
        return false;
    }
    if (edit.found_existing) {
        log::info(kRealmlistTarget, "Config.wtf locale write: matched existing SET locale line",
                  {log::display("path", shown), log::text("target_locale", locale),
                   log::text("from_line", edit.matched_line)});
    } else {
        log::info(kRealmlistTarget, "Config.wtf locale write: no existing line found \u2192 appending fresh",
                  {log::display("path", shown), log::text("target_locale", locale), log::number("crlf", edit.crlf)});
    }
    log::info(kRealmlistTarget, "Config.wtf locale write: planning replace",
              {log::display("path", shown), log::number("in_size", old_text.value().size()),
               log::number("out_size", edit.new_text.size()), log::number("found_existing", edit.found_existing),
               log::text("target_locale", locale)});

    // The old file stays whole until the new text is complete on disk; the rename then swaps
    // them in one step, so a crash or a full disk never leaves the client without its settings.
    // A Config.wtf the player made a link stays a link: the file it leads to is replaced.
    auto behind = file_behind_link(config);
    if (!behind) return Err(write_failed(shown, os_error_text(behind.error())));
    const std::filesystem::path& replaced = behind.value();
    // Beside a file whose name is long already, the ending takes the place of its last characters.
    const std::filesystem::path tmp = with_working_ending(replaced, kRewriteMark);
    ::unlink(tmp.c_str());  // a stale one, possibly a link or a pipe, is never written through
    // The rename puts a new file in place of the old one, so the old permissions must be carried
    // over; the mask strips the file type bits. The flush comes before the rename, so the new name
    // never leads to text that is not on disk yet.
    auto written = write_regular_file(tmp, edit.new_text, Links::Refuse, /*flush=*/true, st.st_mode & 07777);
    if (!written) {
        if (!written.error().kind) ::unlink(tmp.c_str());
        // The temporary file is named: Config.wtf itself is as it was.
        return Err(RealmlistError{RealmlistErrorKind::WriteFailed, written.error().message_naming(path_text(tmp))});
    }
    if (::rename(tmp.c_str(), replaced.c_str()) != 0) {
        // Copied to text at once, as the logging and the unlink that follow may change errno.
        std::string why = os_error_text(errno);
        log::error(kRealmlistTarget, "Config.wtf locale write: rename failed",
                   {log::display("path", shown), log::display("tmp_path", path_text(tmp)), log::display("error", why)});
        ::unlink(tmp.c_str());
        return Err(write_failed(shown, why));
    }
    // The rename is a change to the folder, which is flushed as well so that it lasts through a
    // crash. With a link this is the folder of the file it leads to.
    sync_folder(replaced.parent_path());

    // From here on the new text is in place, so a failed read or check is only logged and the
    // answer stays true.
    auto on_disk = read_utf8_file(config);
    if (!on_disk) {
        log::warn(kRealmlistTarget, "Config.wtf locale write: post-write re-read failed",
                  {log::display("path", shown), log::display("error", on_disk.error().reason())});
        return true;
    }
    LocaleCheck check = find_locale_line(on_disk.value());
    // Looks for the code anywhere within the first locale line; it does not compare the whole
    // line.
    bool verified = check.line && check.line->find(locale) != std::string::npos;
    log::info(kRealmlistTarget, "Config.wtf locale write: post-write verification",
              {log::display("path", shown), log::number("on_disk_size", on_disk.value().size()),
               log::number("line_count_scanned", check.lines_scanned),
               log::display("on_disk_locale_line", debug_optional(check.line)), log::text("target_locale", locale),
               log::number("verified", verified)});
    return true;
}

}  // namespace brisvale::realmlist
