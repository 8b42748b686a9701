// A folder of WTF that the launcher's user cannot open, list or look into would leave the
// player's settings in it out of the backup: the backup fails, naming the path, and the archive an
// earlier backup wrote under that name stays as it was, byte for byte. The backup runs in a child
// as an unprivileged user when the tests run as root (whom no permission stops).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/names_in.h"
#include "support/temp_dir.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

// Drops root for the user "nobody" in this (child) process; as another user already, nothing to
// do. An error text when it cannot.
std::string run_as_unprivileged_user() {
    if (::geteuid() != 0) return {};
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return "no user nobody";
    const group* nogroup = ::getgrnam("nogroup");
    const gid_t gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
        return "cannot become nobody";
    }
    return {};
}

struct ClosedFolder {
    const char* name;
    const char* folder;  // from the install folder
    mode_t mode;         // given to it once it is filled
    const char* shown;   // the path the error names, from the install folder
};

class ClosedToTheUser : public ::testing::TestWithParam<ClosedFolder> {};

TEST_P(ClosedToTheUser, FailsTheBackupNamingItAndKeepsTheEarlierArchive) {
    const ClosedFolder& c = GetParam();
    TempDir dir;
    const fs::path install = fs::canonical(dir.path());
    dir.write("WTF/Config.wtf", "settings");
    dir.write("WTF/Account/ACC/SavedVariables/Blizzard.lua", "saved");
    dir.write(std::string(c.folder) + "/Bindings.wtf", "the player's bindings");
    const fs::path out = dir.write("backups/wtf.zip", "PK an earlier archive of these settings");
    // The other user reaches the install folder and writes into the archive's folder.
    fs::permissions(install, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(out.parent_path(), fs::perms::all);
    const fs::path closed = install / c.folder;
    ASSERT_EQ(::chmod(closed.c_str(), c.mode), 0);

    const std::string answer = test::run_in_child([&] {
        if (std::string refused = run_as_unprivileged_user(); !refused.empty()) return refused;
        auto r = write_wtf_zip(install.string(), out.string());
        return r.ok() ? "packed " + std::to_string(r->files_zipped) : r.error().message();
    });
    ::chmod(closed.c_str(), 0755);

    EXPECT_EQ(answer, "i/o error: " + (install / c.shown).string() + ": Permission denied (os error 13)");
    EXPECT_EQ(dir.read("backups/wtf.zip"), "PK an earlier archive of these settings");
    EXPECT_EQ(test::names_in(out.parent_path()), std::set<std::string>{"wtf.zip"});
}

INSTANTIATE_TEST_SUITE_P(Folders, ClosedToTheUser,
                         ::testing::Values(ClosedFolder{"AFolderThatCannotBeOpened", "WTF/Account/ACC/Closed", 0,
                                                        "WTF/Account/ACC/Closed"},
                                           // Listed, but what it holds cannot be looked at.
                                           ClosedFolder{"AFolderThatCannotBeLookedInto", "WTF/Account/ACC/Listed", 0644,
                                                        "WTF/Account/ACC/Listed/Bindings.wtf"},
                                           ClosedFolder{"WtfItself", "WTF", 0, "WTF"}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::backup
