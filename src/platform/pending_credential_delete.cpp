#include "platform/pending_credential_delete.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "lib/files/replace_file.h"
#include "lib/os_error.h"

namespace brisvale::platform {
namespace {

// The deletes noted in this run, by note: they hold even when the note could not be written.
// Created on first use and never destroyed, as task threads may use it while the process exits.
struct Marks {
    std::mutex mutex;
    std::set<std::string> waiting;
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
    // Whatever sits at the name counts: nothing there is ever opened.
    struct stat info {};
    return ::lstat(note_.c_str(), &info) == 0;
}

Status<std::string> PendingCredentialDelete::note() const {
    bool marked_before = false;
    {
        std::lock_guard lock(marks().mutex);
        marked_before = !marks().waiting.insert(note_.string()).second;
    }
    // A memory-only session forgets again at each new cookie; the note written once serves them all.
    struct stat info {};
    if (marked_before && ::lstat(note_.c_str(), &info) == 0) return ok_unit;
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
    (void)::unlink(note_.c_str());
}

}  // namespace brisvale::platform
