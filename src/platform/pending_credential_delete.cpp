#include "platform/pending_credential_delete.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "lib/files/replace_file.h"
#include "lib/log/log.h"
#include "lib/os_error.h"

namespace brisvale::platform {
namespace {

// The deletes noted in this run, by note: they hold even when the note could not be written; and
// the names where something other than a note was found, reported once.
// Created on first use and never destroyed, as task threads may use it while the process exits.
struct Marks {
    std::mutex mutex;
    std::set<std::string> waiting;
    std::set<std::string> reported;
};
Marks& marks() {
    static auto* instance = new Marks();
    return *instance;
}

// A credential name as one part of a file name: anything but letters, digits and "-._~" escaped.
std::string file_name_part(std::string_view name) {
    const std::string text(name);
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string out(escaped);
    g_free(escaped);
    return out;
}

// What lies at a note's name. Only a regular file of the launcher's own user is a note (the
// launcher writes it so, and can remove it when the delete is done); a folder, a link or anything
// else there is never opened, and is left where it is.
enum class AtName { Nothing, Note, Other };

AtName what_lies_at(const std::filesystem::path& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) return AtName::Nothing;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() ? AtName::Note : AtName::Other;
}

// Something other than a note at the name is no waiting delete: taken for one, it would delete
// the remembered credential at every read, as it cannot be removed like a note. Said once a run.
void report_other(const std::filesystem::path& name) {
    {
        std::lock_guard lock(marks().mutex);
        if (!marks().reported.insert(name.string()).second) return;
    }
    log::warn(log::kLibTarget,
              "something other than a note of a waiting credential delete lies at its name; it is "
              "not taken as one",
              {log::display("path", name.string())});
}

}  // namespace

PendingCredentialDelete::PendingCredentialDelete(std::string_view service, std::string_view account)
    // The folder the web view keeps the launcher's data in (the same rule: XDG_DATA_HOME, else
    // ~/.local/share).
    : note_(std::filesystem::path(g_get_user_data_dir()) / "brisvale-launcher" /
            (file_name_part(account) + "." + file_name_part(service) + ".forget")) {}

bool PendingCredentialDelete::waiting() const {
    {
        std::lock_guard lock(marks().mutex);
        if (marks().waiting.count(note_.string())) return true;
    }
    switch (what_lies_at(note_)) {
        case AtName::Note: return true;
        case AtName::Other: report_other(note_); return false;
        case AtName::Nothing: return false;
    }
    return false;
}

Status<std::string> PendingCredentialDelete::note() const {
    bool marked_before = false;
    {
        std::lock_guard lock(marks().mutex);
        marked_before = !marks().waiting.insert(note_.string()).second;
    }
    // A memory-only session forgets again at each new cookie; the note written once serves them all.
    const AtName at_name = what_lies_at(note_);
    if (marked_before && at_name == AtName::Note) return ok_unit;
    // Written through a link, or beside a folder, it would be no note for a later run.
    if (at_name == AtName::Other) {
        report_other(note_);
        return Err(fmt::format("something other than a note lies at {}", note_.string()));
    }
    const std::string folder = note_.parent_path().string();
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        return Err(fmt::format("couldn't create {}: {}", folder, os_error_text(errno)));
    }
    const std::string text = fmt::format(
        "The launcher was told to forget the credential {}; it deletes it from the keyring before it reads it "
        "again.\n",
        note_.stem().string());
    if (auto written = replace_file_contents(note_, text); !written) {
        return Err(fmt::format("couldn't write {}: {}", note_.string(), os_error_text(written.error())));
    }
    return ok_unit;
}

void PendingCredentialDelete::done() const {
    {
        std::lock_guard lock(marks().mutex);
        marks().waiting.erase(note_.string());
    }
    // A note that cannot be removed errs on the safe side: the next read deletes the credential.
    if (what_lies_at(note_) == AtName::Note) (void)::unlink(note_.c_str());
}

}  // namespace brisvale::platform
