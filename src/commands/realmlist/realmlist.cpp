/*
 * Reads or writes the one-line realm list in each locale folder of the game install. Both entry
 * points resolve the install folder, list its locale folders and walk them in sorted order,
 * building each file path through realmlist_file. Reading collects one optional server per locale
 * and then compares them, so a server comes out only if all agree. Writing checks the server
 * first, then replaces the files one by one and stops at the first failure.
 */
#include "commands/realmlist/realmlist.h"

#include <cstdint>

#include <fmt/format.h>

#include "commands/realmlist/locale_dirs.h"
#include "commands/realmlist/realmlist_parse.h"
#include "commands/realmlist/text_file.h"
#include "commands/realmlist/white_space.h"
#include "lib/files/replace_file.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/log/log.h"
#include "lib/os_error.h"

namespace brisvale::realmlist {
namespace {

using log::kRealmlistTarget;

// One locale's answer, kept next to its name so that a disagreement can be logged in full; an
// empty server means the file gave none.
struct LocaleReading {
    std::string locale;
    std::optional<std::string> server;
};

// [("deDE", Some("a")), ("enGB", None)]
std::string readings_notation(const std::vector<LocaleReading>& readings) {
    std::string out = "[";
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i) out += ", ";
        out += "(" + debug_quoted(readings[i].locale) + ", " + debug_optional(readings[i].server) + ")";
    }
    return out + "]";
}

Result<std::filesystem::path, RealmlistError> realmlist_file(const std::filesystem::path& root,
                                                             const std::string& locale) {
    // For enGB this gives Data/enGB/realmlist.wtf under the root. A refusal by the join becomes
    // UnsafePath, which ends the whole read or write.
    auto file = join_under_root(root, fmt::format("Data/{}/realmlist.wtf", locale));
    if (!file) return Err(RealmlistError{RealmlistErrorKind::UnsafePath, file.error().message()});
    return std::move(file).value();
}

}  // namespace

Json RealmlistInfo::to_json() const {
    Json out = Json::object();
    out["locales"] = locales;
    out["server"] = server ? Json(*server) : Json(nullptr);
    out["paths"] = paths;
    return out;
}

Result<RealmlistInfo, RealmlistError> realmlist_read(std::string_view install_dir) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(RealmlistError{RealmlistErrorKind::InstallNotFound, root.error()});
    auto locales = list_locale_dirs(root.value());
    if (!locales) return Err(locales.error());

    RealmlistInfo info;
    std::vector<LocaleReading> readings;
    for (const auto& locale : locales.value()) {
        auto file = realmlist_file(root.value(), locale.name);
        if (!file) return Err(file.error());
        // The path is recorded before the read, so a locale whose file is missing still appears in
        // the result and paths stays in step with locales.
        info.paths.push_back(path_text(file.value()));
        std::optional<std::string> server;
        // A failed read leaves the optional empty, and that empty value still takes part in the
        // comparison below.
        if (auto text = read_utf8_file(file.value())) server = parse_realmlist_server(text.value());
        readings.push_back(LocaleReading{locale.name, std::move(server)});
        info.locales.push_back(locale.name);
    }

    // Calling front() is valid because list_locale_dirs returns an error instead of an empty list.
    std::optional<std::string> chosen = readings.front().server;
    for (const auto& reading : readings) {
        // Optionals are compared whole: "a" against none is a disagreement, while none against
        // none agrees and gives no server without the warning.
        if (reading.server != chosen) {
            log::warn(
                kRealmlistTarget,
                "realmlist_read: per-locale realmlist.wtf files DISAGREE \u2014 reporting server=None so the Play "
                "flow re-writes them.",
                {log::text("install_dir", path_text(root.value())),
                 log::display("locales", readings_notation(readings))});
            chosen.reset();
            break;
        }
    }
    log::info(kRealmlistTarget, "realmlist_read",
              {log::text("install_dir", path_text(root.value())), log::display("locales", readings_notation(readings)),
               log::display("chosen_server", debug_optional(chosen))});
    info.server = std::move(chosen);
    return info;
}

Result<RealmlistInfo, RealmlistError> realmlist_write(std::string_view install_dir, std::string_view server) {
    // Trimming comes before both checks, so a server of only blanks counts as empty, and "a"
    // followed by a line feed passes as "a". With the line feed between "a" and "b" it stays and
    // is refused as U+000A.
    std::string trimmed(trim_white_space(server));
    log::info(kRealmlistTarget, "realmlist_write: invoked",
              {log::text("install_dir", install_dir), log::text("target_server", trimmed)});
    if (trimmed.empty()) {
        log::warn(kRealmlistTarget, "realmlist_write: rejected (empty server)");
        return Err(RealmlistError{RealmlistErrorKind::WriteFailed, "server is empty"});
    }
    // The file is one line: a line break (or any other control character) in the server would
    // write lines of its own into it.
    if (auto control = first_control_character(trimmed)) {
        log::warn(kRealmlistTarget, "realmlist_write: rejected (control character in server)");
        return Err(RealmlistError{RealmlistErrorKind::WriteFailed,
                                  fmt::format("server contains a control character (U+{:04X})",
                                              static_cast<std::uint32_t>(*control))});
    }

    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(RealmlistError{RealmlistErrorKind::InstallNotFound, root.error()});
    auto locales = list_locale_dirs(root.value());
    if (!locales) return Err(locales.error());

    // The same bytes go to each locale, which is what lets a later realmlist_read find them in
    // agreement.
    const std::string content = "set realmlist " + trimmed + "\n";
    RealmlistInfo info;
    for (const auto& locale : locales.value()) {
        auto file = realmlist_file(root.value(), locale.name);
        if (!file) return Err(file.error());
        std::string shown = path_text(file.value());
        // The old file stays whole until the new one is complete on disk (as Config.wtf).
        auto written = replace_file_contents(file.value(), content);
        if (!written) {
            std::string why = os_error_text(written.error());
            log::error(kRealmlistTarget, "realmlist_write: write failed",
                       {log::display("path", shown), log::display("error", why)});
            // Leaves at once with the path and the system's reason; later locales are not
            // attempted, and the partly filled info is dropped.
            return Err(RealmlistError{RealmlistErrorKind::WriteFailed, fmt::format("{}: {}", shown, why)});
        }
        log::info(kRealmlistTarget, "realmlist_write: wrote locale realmlist.wtf",
                  {log::display("path", shown), log::text("target_server", trimmed)});
        // Locale and path are added only after the replacement succeeded, and shown is moved last
        // because the log line above still needs it.
        info.locales.push_back(locale.name);
        info.paths.push_back(std::move(shown));
    }
    log::info(kRealmlistTarget, "realmlist_write: done",
              {log::number("locale_count", locales.value().size()), log::text("target_server", trimmed)});
    // Reports the trimmed server, not the caller's text, so the result matches what the files now
    // hold.
    info.server = trimmed;
    return info;
}

}  // namespace brisvale::realmlist
