// Backups that cannot succeed are refused as soon as that is known, naming the path: not after
// every byte of WTF (or 4 GiB of one file) was read and compressed for nothing. The sizes of WTF's
// files are looked at before any of them is opened, so a file too large is refused whatever
// other files the walk meets first.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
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

enum class Doomed {
    FileOverTheLimit,    // WTF holds a sparse file of `huge` bytes among other files
    FolderAtTheArchive,  // the archive's name is a folder
    LinkToAFolderThere,  // ... or a link to one
};

struct Refusal {
    const char* name;
    Doomed doomed;
    const char* shown;  // the path the error names, from the install folder
    const char* why;
    std::set<std::string> opened;  // the files the backup opens before it gives up
    std::uint64_t huge = 0;        // the size of the file over the limit
};

class RefusedAtOnce : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedAtOnce, BeforeAnythingIsReadNamingThePath) {
    const Refusal& c = GetParam();
    TempDir dir;
    const fs::path install = fs::canonical(dir.path());
    const fs::path out = install / "backups/wtf.zip";
    fs::create_directories(out.parent_path());
    switch (c.doomed) {
        case Doomed::FileOverTheLimit:
            dir.write("WTF/Config.wtf", "settings");
            dir.write("WTF/Account/ACC/SavedVariables/Blizzard.lua", "saved variables");
            dir.write("WTF/Account/ACC/macros-cache.txt", "macros");
            ASSERT_EQ(::truncate(dir.write("WTF/Huge.bin", "").c_str(), static_cast<off_t>(c.huge)), 0);
            break;
        case Doomed::FolderAtTheArchive:
            dir.write("WTF/Config.wtf", "settings");
            fs::create_directories(out);
            break;
        case Doomed::LinkToAFolderThere:
            dir.write("WTF/Config.wtf", "settings");
            fs::create_directories(install / "elsewhere");
            fs::create_symlink(install / "elsewhere", out);
            break;
    }
    const std::set<std::string> backups_before = test::names_in(out.parent_path());

    // A child with a few seconds of processor time: reading and deflating 4 GiB takes far more.
    const std::string answer = test::run_in_child([&] {
        rlimit cpu{3, 3};
        ::setrlimit(RLIMIT_CPU, &cpu);
        std::set<std::string> opened;
        BackupHooks hooks;
        hooks.before_open = [&](const fs::path& p) { opened.insert(p.lexically_relative(install).string()); };
        auto r = write_wtf_zip(install.string(), out.string(), hooks);
        std::string text = r.ok() ? "packed" : r.error().message();
        for (const auto& name : opened) text += " | opened " + name;
        return text;
    });

    std::string expected = "i/o error: " + (install / c.shown).string() + ": " + c.why;
    for (const auto& name : c.opened) expected += " | opened " + name;
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(test::names_in(out.parent_path()), backups_before) << "nothing is left beside the archive's name";
}

INSTANTIATE_TEST_SUITE_P(Doomed, RefusedAtOnce,
                         ::testing::Values(Refusal{"AFileOf4GiB",
                                                   Doomed::FileOverTheLimit,
                                                   "WTF/Huge.bin",
                                                   "Large file option has not been set",
                                                   {},
                                                   4ull << 30},
                                           Refusal{"AFileOf4GiBLessOneByte",
                                                   Doomed::FileOverTheLimit,
                                                   "WTF/Huge.bin",
                                                   "Large file option has not been set",
                                                   {},
                                                   4294967295ull},
                                           Refusal{"AFolderAtTheArchivesName",
                                                   Doomed::FolderAtTheArchive,
                                                   "backups/wtf.zip",
                                                   "Is a directory (os error 21)",
                                                   {}},
                                           Refusal{"ALinkToAFolderAtTheArchivesName",
                                                   Doomed::LinkToAFolderThere,
                                                   "backups/wtf.zip",
                                                   "Is a directory (os error 21)",
                                                   {}}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::backup
