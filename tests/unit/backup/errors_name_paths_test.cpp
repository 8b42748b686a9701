// Every failure of a backup or a restore names the path it concerns, after the fixed start of its
// text that the page matches on ("i/o error: ", "zip error: "): the archive, an entry of it, a
// folder or file of WTF. A path too long to show whole (thousands of levels deep) is cut.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "deep_tree.h"
#include "lib/text/echo_cut.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;
using testing_tree::DeepTree;

// The most bytes of an entry's name in an archive.
constexpr std::size_t kLongestEntryName = 65535;

enum class Fault {
    MissingArchive,        // restore: no file at the archive's name
    NotAnArchive,          // restore: a text file there
    DamagedEntry,          // restore: an entry whose checksum fails
    EntryThousandsDeep,    // restore: an entry 3,000 folders deep
    FileWhereAFolderGoes,  // restore: an entry needs a folder where WTF has a file
    ArchiveFolderIsAFile,  // backup: the archive's folder cannot be made
    EntryNameTooLong,      // backup: a folder 3,000 levels deep, its name too long for an archive
};

struct Failure {
    const char* name;
    Fault fault;
};

// A restore of an archive holding `entries`, as the failure's text.
std::string restore_of(const fs::path& install, const fs::path& zip, const std::vector<test::ZipEntry>& entries) {
    std::ofstream(zip, std::ios::binary) << test::make_zip(entries);
    auto r = restore_wtf(install.string(), zip.string());
    return r.ok() ? "restored " + std::to_string(r.value()) : r.error().message();
}

class FailureNamesItsPath : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureNamesItsPath, AfterTheFixedStartOfItsText) {
    TempDir dir, archives;
    const fs::path install = fs::canonical(dir.path());
    const fs::path zip = fs::canonical(archives.path()) / "wtf.zip";
    dir.write("WTF/Config.wtf", "settings");

    std::string answer, expected;
    switch (GetParam().fault) {
        case Fault::MissingArchive: {
            auto r = restore_wtf(install.string(), zip.string());
            answer = r.ok() ? "restored" : r.error().message();
            expected = "i/o error: " + zip.string() + ": No such file or directory (os error 2)";
            break;
        }
        case Fault::NotAnArchive: {
            std::ofstream(zip) << "this is not a zip archive at all, just text";
            auto r = restore_wtf(install.string(), zip.string());
            answer = r.ok() ? "restored" : r.error().message();
            expected = "zip error: " + zip.string() + ": Not a zip archive";
            break;
        }
        case Fault::DamagedEntry: {
            std::ofstream(zip, std::ios::binary)
                << test::corrupt_stored_data(test::make_zip(
                                                 {{"WTF/Account/Macros.txt", "SETTINGS-FROM-THE-ARCHIVE", false}}),
                                             "SETTINGS");
            auto r = restore_wtf(install.string(), zip.string());
            answer = r.ok() ? "restored" : r.error().message();
            expected = "i/o error: WTF/Account/Macros.txt: CRC error";
            break;
        }
        case Fault::EntryThousandsDeep: {
            std::string folder = "WTF";
            for (int i = 0; i < 3000; ++i) folder += "/d";
            answer = restore_of(install, zip, {{folder + "/Macros.txt", "deep"}});
            expected = "i/o error: " + cut_for_echo((install / folder).string()) + ": File name too long (os error 36)";
            break;
        }
        case Fault::FileWhereAFolderGoes: {
            dir.write("WTF/Account", "a file where the folder goes");
            answer = restore_of(install, zip, {{"WTF/Account/Macros.txt", "macros"}});
            expected = "i/o error: " + (install / "WTF/Account").string() + ": Not a directory (os error 20)";
            break;
        }
        case Fault::ArchiveFolderIsAFile: {
            dir.write("backups", "a file where the archive's folder goes");
            auto r = write_wtf_zip(install.string(), (install / "backups/old/wtf.zip").string());
            answer = r.ok() ? "packed" : r.error().message();
            expected = "i/o error: " + (install / "backups/old").string() + ": Not a directory (os error 20)";
            break;
        }
        case Fault::EntryNameTooLong: {
            const std::string folder(25, 'f');
            const DeepTree tree(install, 3000, folder);
            // The first folder whose entry name ("WTF/…/") is longer than an archive takes.
            // "WTF" and "/" + the folder's name per level, then the folder entry's own "/".
            int levels = 0;
            while (3 + (folder.size() + 1) * static_cast<std::size_t>(levels) + 1 <= kLongestEntryName) ++levels;
            expected = "zip error: " + cut_for_echo((install / tree.folder_path(levels)).string()) +
                       ": entry name is too long";
            answer = test::run_in_child([&] {
                // One descriptor for each level of the walk.
                rlimit open_files{};
                ::getrlimit(RLIMIT_NOFILE, &open_files);
                if (open_files.rlim_max < 4000) return std::string("skip");
                open_files.rlim_cur = open_files.rlim_max;
                ::setrlimit(RLIMIT_NOFILE, &open_files);
                auto r = write_wtf_zip(install.string(), (install / "wtf.zip").string());
                return r.ok() ? std::string("packed") : r.error().message();
            });
            if (answer == "skip") GTEST_SKIP() << "the system allows too few open files";
            break;
        }
    }
    EXPECT_EQ(answer, expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureNamesItsPath,
                         ::testing::Values(Failure{"RestoreOfAMissingArchive", Fault::MissingArchive},
                                           Failure{"RestoreOfAFileThatIsNoArchive", Fault::NotAnArchive},
                                           Failure{"RestoreOfADamagedEntry", Fault::DamagedEntry},
                                           Failure{"RestoreOfAnEntry3000FoldersDeep", Fault::EntryThousandsDeep},
                                           Failure{"RestoreWhereAFileHoldsAFoldersName", Fault::FileWhereAFolderGoes},
                                           Failure{"BackupWhoseArchiveFolderCannotBeMade", Fault::ArchiveFolderIsAFile},
                                           Failure{"BackupOfAFolderNameTooLongForTheArchive", Fault::EntryNameTooLong}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::backup
