// A restore or a backup cut short (the window closed, kill -9) cannot remove its working files:
// a restore's staged files in WTF, as large as what they replace, and a backup's archive in
// progress beside the archive's name. The next restore or backup removes them, and only them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "lib/files/locked_file.h"
#include "lib/files/unique_fd.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/noise.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"
#include "zip_directory.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHuge = 256 * 1024;
// A restore or backup that writes past this is killed in the middle of the write.
constexpr std::uint64_t kKilledPast = 64 * 1024;

// Everything under `folder` (folders, links and all), relative to it.
std::set<std::string> everything_under(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().lexically_relative(folder).string());
    return names;
}

std::set<std::string> names_in_archive(const TempDir& dir, const std::string& archive) {
    std::set<std::string> names;
    for (const auto& e : testing_zip::read_central_directory(dir.read(archive))) names.insert(e.name);
    return names;
}

// What runs after the killed restore.
enum class Next { Restore, Backup };

struct AfterAKilledRestore {
    const char* name;
    Next next;
};

class KilledRestore : public ::testing::TestWithParam<AfterAKilledRestore> {};

TEST_P(KilledRestore, TheNextCommandRemovesItsStagedFilesAndPacksNone) {
    const AfterAKilledRestore& c = GetParam();
    TempDir install, archives;
    install.write("WTF/Config.wtf", "old settings");
    fs::create_directories(install.path() / "WTF/Account");
    const fs::path zip = archives.path() / "wtf.zip";
    std::ofstream(zip, std::ios::binary) << test::make_zip(
        {{"WTF/Config.wtf", "restored settings"}, {"WTF/Account/Huge.bin", test::noise(kHuge)}});

    // Killed while it writes the second staged file: both stay behind, nobody holding them.
    ASSERT_TRUE(
        test::killed_past_file_size(kKilledPast, [&] { (void)restore_wtf(install.path().string(), zip.string()); }));
    std::set<std::string> left = everything_under(install.path() / "WTF");
    ASSERT_EQ(left.size(), 4u) << "the killed restore leaves its two staged files";

    // What is not a leftover of ours stays: a staged file a live restore holds, a link of that
    // form and the file it leads to, names that only look like one.
    const fs::path held = install.write("WTF/Config.wtf.brisvale-4242-1f-0", "a live restore's staged file");
    UniqueFd writer(::open(held.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(lock_without_waiting(writer.get()), 0);
    const fs::path outside = install.write("outside.txt", "not a staged file");
    fs::create_symlink(outside, install.path() / "WTF/Account/Huge.bin.brisvale-4242-2f-0");
    for (const char* look_alike : {"WTF/Config.wtf.brisvale-4242-1f", "WTF/Config.wtf.brisvale-42x2-1f-0",
                                   "WTF/Account/.brisvale-4242-1f-0", "WTF/Config.wtf.brisvale-4242-1f-0.txt"}) {
        install.write(look_alike, "the player's own file");
    }
    // A working file of a fixed name, which its own writer empties and reuses: never packed, and
    // not anybody else's to remove.
    install.write("WTF/Config.wtf.brisvale-tmp", "a killed locale write's file");
    const std::set<std::string> kept_besides = {"Config.wtf.brisvale-4242-1f-0", "Account/Huge.bin.brisvale-4242-2f-0",
                                                "Config.wtf.brisvale-4242-1f",   "Config.wtf.brisvale-42x2-1f-0",
                                                "Account/.brisvale-4242-1f-0",   "Config.wtf.brisvale-4242-1f-0.txt",
                                                "Config.wtf.brisvale-tmp"};

    std::set<std::string> expected = {"Account", "Config.wtf"};
    if (c.next == Next::Restore) {
        auto restored = restore_wtf(install.path().string(), zip.string());
        ASSERT_TRUE(restored.ok()) << restored.error().message();
        EXPECT_EQ(install.read("WTF/Config.wtf"), "restored settings");
        expected.insert("Account/Huge.bin");
    } else {
        auto packed = write_wtf_zip(install.path().string(), (archives.path() / "backup.zip").string());
        ASSERT_TRUE(packed.ok()) << packed.error().message();
        EXPECT_EQ(packed->files_zipped, 5u) << "the old settings and the look-alikes, no staged file";
        std::set<std::string> packed_names = names_in_archive(archives, "backup.zip");
        EXPECT_EQ(packed_names,
                  (std::set<std::string>{"WTF/", "WTF/Account/", "WTF/Config.wtf", "WTF/Config.wtf.brisvale-4242-1f",
                                         "WTF/Config.wtf.brisvale-42x2-1f-0", "WTF/Account/.brisvale-4242-1f-0",
                                         "WTF/Config.wtf.brisvale-4242-1f-0.txt"}));
    }
    expected.insert(kept_besides.begin(), kept_besides.end());
    EXPECT_EQ(everything_under(install.path() / "WTF"), expected);
    EXPECT_EQ(install.read("WTF/Config.wtf.brisvale-4242-1f-0"), "a live restore's staged file");
    EXPECT_EQ(install.read("outside.txt"), "not a staged file");
}

INSTANTIATE_TEST_SUITE_P(Next, KilledRestore,
                         ::testing::Values(AfterAKilledRestore{"ThenARestore", Next::Restore},
                                           AfterAKilledRestore{"ThenABackup", Next::Backup}),
                         test::RowName());

// The page names each archive by its date, so no later backup writes the name a killed one was
// writing: the next backup into that folder removes its archive in progress all the same.
TEST(KilledBackup, TheNextBackupIntoItsFolderRemovesItsArchiveWhateverTheName) {
    TempDir dir;
    dir.write("WTF/Config.wtf", "settings");
    dir.write("WTF/big.wtf", test::noise(kHuge));
    const fs::path backups = dir.path() / "backups";
    ASSERT_TRUE(test::killed_past_file_size(kKilledPast, [&] {
        (void)write_wtf_zip(dir.path().string(), (backups / "wtf-2024-05-01.zip").string());
    }));
    ASSERT_EQ(test::names_in(backups).size(), 1u) << "the killed backup leaves its archive in progress";

    auto r = write_wtf_zip(dir.path().string(), (backups / "wtf-2024-05-02.zip").string());

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(test::names_in(backups), std::set<std::string>{"wtf-2024-05-02.zip"});
}

}  // namespace
}  // namespace brisvale::backup
