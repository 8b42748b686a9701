#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/backup_commands.h"
#include "commands/backup/wtf_backup.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/noise.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "zip_directory.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;
using testing_zip::CentralEntry;
using testing_zip::read_central_directory;

std::vector<std::string> names_of(const std::vector<CentralEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

std::size_t position_of(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

class Backup : public ::testing::Test {
protected:
    std::string install() const { return dir_.path().string(); }
    std::string out(const std::string& name = "backups/wtf.zip") const { return (dir_.path() / name).string(); }
    std::vector<CentralEntry> archive(const std::string& name = "backups/wtf.zip") const {
        return read_central_directory(dir_.read(name));
    }
    TempDir dir_;
};

TEST_F(Backup, PacksFoldersAndFilesInWalkOrderWithFixedAttributes) {
    dir_.write("WTF/Config.wtf", "SET locale \"enGB\"\n");
    dir_.write("WTF/Account/ACC/bindings-cache.wtf", std::string(5000, 'k'));
    auto r = write_wtf_zip(install(), out());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->to_json().dump(), Json({{"zipPath", out()}, {"filesZipped", 2}, {"bytesZipped", 5018}}).dump());

    auto entries = archive();
    auto names = names_of(entries);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "WTF/");
    // Each folder comes before its contents; siblings in the order the file system lists them.
    EXPECT_LT(position_of(names, "WTF/Account/"), position_of(names, "WTF/Account/ACC/"));
    EXPECT_EQ(position_of(names, "WTF/Account/ACC/bindings-cache.wtf"), position_of(names, "WTF/Account/ACC/") + 1);
    EXPECT_LT(position_of(names, "WTF/Config.wtf"), names.size());
    for (const auto& e : entries) {
        bool folder = e.name.ends_with('/');
        EXPECT_EQ(e.method, folder ? 0 : 8) << e.name;
        EXPECT_EQ(e.external_attributes >> 16, folder ? 040755u : 0100644u) << e.name;
        EXPECT_EQ(e.made_by_system, 3) << e.name;
        EXPECT_EQ(e.dos_date, 0x0021) << e.name;
        EXPECT_EQ(e.dos_time, 0) << e.name;
        EXPECT_EQ(e.flags & 0x0800, 0) << e.name << ": plain ASCII names carry no UTF-8 flag";
        if (folder) {
            EXPECT_EQ(e.size, 0u) << e.name;
        }
    }
}

TEST_F(Backup, EmptyWtfGivesOneFolderEntry) {
    fs::create_directories(dir_.path() / "WTF");
    auto r = write_wtf_zip(install(), out());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->files_zipped, 0u);
    EXPECT_EQ(r->bytes_zipped, 0u);
    EXPECT_EQ(names_of(archive()), std::vector<std::string>{"WTF/"});
}

TEST_F(Backup, NonAsciiNamesCarryTheUtf8Flag) {
    dir_.write("WTF/Account/Zw\xC3\xB6lf.wtf", "x");
    ASSERT_TRUE(write_wtf_zip(install(), out()).ok());
    for (const auto& e : archive()) {
        bool non_ascii =
            std::any_of(e.name.begin(), e.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ((e.flags & 0x0800) != 0, non_ascii) << e.name;
    }
    EXPECT_EQ(position_of(names_of(archive()), "WTF/Account/Zw\xC3\xB6lf.wtf"), 2u);
}

TEST_F(Backup, WtfAsAFileAndLinks) {
    dir_.write("WTF", "a file where the folder should be");
    auto as_file = write_wtf_zip(install(), out());
    ASSERT_TRUE(as_file.ok());
    EXPECT_EQ(names_of(archive()), std::vector<std::string>{"WTF"});
    EXPECT_EQ(as_file->files_zipped, 1u);

    TempDir other;
    other.write("WTF/Config.wtf", "x");
    other.write("elsewhere/secret.txt", "not settings");
    fs::create_directory_symlink(other.path() / "elsewhere", other.path() / "WTF" / "link-to-folder");
    fs::create_symlink(other.path() / "elsewhere" / "secret.txt", other.path() / "WTF" / "link-to-file");
    auto with_links = write_wtf_zip(other.path().string(), (other.path() / "out.zip").string());
    ASSERT_TRUE(with_links.ok());
    EXPECT_EQ(names_of(read_central_directory(other.read("out.zip"))),
              (std::vector<std::string>{"WTF/", "WTF/Config.wtf"}));

    // WTF itself a link to a folder: its contents are packed, the link gets no entry.
    TempDir linked;
    linked.write("real/Config.wtf", "x");
    fs::create_directory_symlink(linked.path() / "real", linked.path() / "WTF");
    ASSERT_TRUE(write_wtf_zip(linked.path().string(), (linked.path() / "out.zip").string()).ok());
    EXPECT_EQ(names_of(read_central_directory(linked.read("out.zip"))), std::vector<std::string>{"WTF/Config.wtf"});
}

// WTF a link to an empty folder: nothing to pack, yet the player still gets a valid (empty) archive.
TEST_F(Backup, NothingToPackStillWritesAnArchive) {
    fs::create_directories(dir_.path() / "real");
    fs::create_directory_symlink(dir_.path() / "real", dir_.path() / "WTF");
    auto r = write_wtf_zip(install(), out());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->files_zipped, 0u);
    std::string bytes = dir_.read("backups/wtf.zip");
    EXPECT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x05\x06"));
}

TEST_F(Backup, NoWtfAndBadInstallFolder) {
    auto none = write_wtf_zip(install(), out());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message(), "no WTF folder found \u2014 have you run the game once?");
    EXPECT_FALSE(fs::exists(out())) << "no archive is created";
    EXPECT_FALSE(fs::exists(dir_.path() / "backups"));

    auto bad = write_wtf_zip("/no/such/brisvale", out());
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "install dir invalid: /no/such/brisvale: No such file or directory (os error 2)");
}

TEST_F(Backup, OverwritesAnExistingArchiveAndLeavesNoTemporaryFile) {
    dir_.write("WTF/Config.wtf", "x");
    dir_.write("backups/wtf.zip", "an older archive");
    ASSERT_TRUE(write_wtf_zip(install(), out()).ok());
    EXPECT_EQ(names_of(archive()), (std::vector<std::string>{"WTF/", "WTF/Config.wtf"}));
    EXPECT_EQ(test::names_in(dir_.path() / "backups"), std::set<std::string>{"wtf.zip"});
}

TEST_F(Backup, FailedBackupKeepsThePreviousArchive) {
    dir_.write("WTF/Config.wtf", "x");
    ASSERT_TRUE(write_wtf_zip(install(), out()).ok());
    std::string before = dir_.read("backups/wtf.zip");

    dir_.write("WTF/big.wtf", test::noise(256 * 1024));
    // Writing the archive runs out of room part-way.
    std::string error = test::run_with_file_size_limit(64 * 1024, [&] {
        auto r = write_wtf_zip(install(), out());
        return r.ok() ? std::string("ok") : r.error().message();
    });
    EXPECT_EQ(error, "i/o error: File too large (os error 27)");
    EXPECT_EQ(dir_.read("backups/wtf.zip"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "backups"), fs::directory_iterator()), 1)
        << "the temporary archive is removed";
}

TEST_F(Backup, SpecialFilesAreSkipped) {
    dir_.write("WTF/Config.wtf", "x");
    ASSERT_EQ(::mkfifo((dir_.path() / "WTF" / "pipe").c_str(), 0644), 0);
    auto r = write_wtf_zip(install(), out());
    ASSERT_TRUE(r.ok()) << "a pipe is never opened, so the backup cannot hang on it";
    EXPECT_EQ(names_of(archive()), (std::vector<std::string>{"WTF/", "WTF/Config.wtf"}));
}

TEST_F(Backup, ArchiveInsideWtfIsNotPackedIntoItself) {
    dir_.write("WTF/Config.wtf", "x");
    std::string inside = (dir_.path() / "WTF" / "wtf.zip").string();
    ASSERT_TRUE(write_wtf_zip(install(), inside).ok());
    auto second = write_wtf_zip(install(), inside);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->files_zipped, 1u);
    EXPECT_EQ(names_of(read_central_directory(dir_.read("WTF/wtf.zip"))),
              (std::vector<std::string>{"WTF/", "WTF/Config.wtf"}));
}

TEST_F(Backup, CommandTakesItsArgumentsInOrder) {
    test::SilentApp app;
    auto call = [&](Json payload) {
        return backup_wtf_command(CommandArgs("backup_wtf", CommandPayload::json(std::move(payload))), app);
    };
    auto no_out = call({{"installDir", install()}});
    ASSERT_FALSE(no_out.ok());
    EXPECT_EQ(no_out.error(),
              "invalid args `outPath` for command `backup_wtf`: command backup_wtf missing required key outPath");
    dir_.write("WTF/Config.wtf", "abc");
    auto ok = call({{"installDir", install()}, {"outPath", out()}});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().dump(), Json({{"zipPath", out()}, {"filesZipped", 1}, {"bytesZipped", 3}}).dump());
}

}  // namespace
}  // namespace brisvale::backup
