#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/backup_commands.h"
#include "commands/backup/wtf_backup.h"
#include "lib/files/locked_file.h"
#include "lib/files/unique_fd.h"
#include "lib/zip/zip_reader.h"
#include "support/case_name.h"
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

// Every file entry of the archive at `path` with its bytes, read back through the archive reader.
std::map<std::string, std::string> files_in_archive(const fs::path& path) {
    std::map<std::string, std::string> files;
    auto archive = zip::ZipReader::open(path);
    if (!archive) {
        ADD_FAILURE() << archive.error().message;
        return files;
    }
    for (std::size_t i = 0; i < archive->entry_count(); ++i) {
        auto info = archive->entry(i);
        auto entry = archive->open_entry(i);
        if (!info || !entry) {
            ADD_FAILURE() << "entry " << i << " cannot be read";
            continue;
        }
        if (info->is_directory) continue;
        std::string data;
        std::array<char, 4096> buffer;
        for (;;) {
            auto got = entry->read(buffer);
            if (!got) {
                ADD_FAILURE() << info->raw_name << ": " << got.error().message;
                break;
            }
            if (got.value() == 0) break;
            data.append(buffer.data(), got.value());
        }
        files[info->raw_name] = data;
    }
    return files;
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

    // WTF itself a link to a file: as WTF is looked at through a link, the file is packed as WTF.
    TempDir linked_file;
    linked_file.write("real-wtf", "a file where the folder should be");
    fs::create_symlink(linked_file.path() / "real-wtf", linked_file.path() / "WTF");
    auto through_link = write_wtf_zip(linked_file.path().string(), (linked_file.path() / "out.zip").string());
    ASSERT_TRUE(through_link.ok()) << through_link.error().message();
    EXPECT_EQ(files_in_archive(linked_file.path() / "out.zip"),
              (std::map<std::string, std::string>{{"WTF", "a file where the folder should be"}}));
}

// WTF itself that is no folder or file to read (here a named pipe, never waited on) fails the
// backup naming it: an empty archive in place of the earlier one would pass for a backup.
TEST_F(Backup, WtfThatCannotBeReadFailsAndKeepsTheEarlierArchive) {
    ASSERT_EQ(::mkfifo((dir_.path() / "WTF").c_str(), 0644), 0);
    dir_.write("backups/wtf.zip", "an earlier archive");
    auto r = write_wtf_zip(install(), out());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(),
              "i/o error: " + (dir_.path() / "WTF").string() + " is a named pipe, not a regular file");
    EXPECT_EQ(dir_.read("backups/wtf.zip"), "an earlier archive");
    EXPECT_EQ(test::names_in(dir_.path() / "backups"), std::set<std::string>{"wtf.zip"});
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
    EXPECT_EQ(error, "i/o error: " + out() + ": File too large (os error 27)");
    EXPECT_EQ(dir_.read("backups/wtf.zip"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "backups"), fs::directory_iterator()), 1)
        << "the temporary archive is removed";
}

// A backup killed while it writes (the process ends inside a write, nothing of its own runs after)
// leaves its archive in progress, up to the size of WTF, beside the archive's name; the next
// backup to that folder removes it, and nothing else: not the archive another backup is writing
// now, not a link of that name nor what it leads to, not a folder or a named pipe of that name,
// not a name that only looks like it.
TEST_F(Backup, TheNextBackupRemovesTheArchiveAKilledOneLeft) {
    dir_.write("WTF/Config.wtf", "x");
    ASSERT_TRUE(write_wtf_zip(install(), out()).ok());
    dir_.write("WTF/big.wtf", test::noise(256 * 1024));
    ASSERT_TRUE(test::killed_past_file_size(64 * 1024, [&] { (void)write_wtf_zip(install(), out()); }));
    const fs::path backups = dir_.path() / "backups";
    std::set<std::string> left = test::names_in(backups);
    left.erase("wtf.zip");
    ASSERT_EQ(left.size(), 1u) << "the killed backup leaves its archive in progress";
    const std::string killed = *left.begin();
    EXPECT_TRUE(killed.starts_with("wtf.zip.brisvale-new-")) << killed;

    const auto being_written = dir_.write("backups/wtf.zip.brisvale-new-4242-1f-0", "another backup's archive");
    UniqueFd writer(::open(being_written.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(lock_without_waiting(writer.get()), 0);
    const auto elsewhere = dir_.write("elsewhere.zip", "not an archive in progress");
    fs::create_symlink(elsewhere, backups / "wtf.zip.brisvale-new-4242-2f-0");
    fs::create_directory(backups / "wtf.zip.brisvale-new-4242-3f-0");
    ASSERT_EQ(::mkfifo((backups / "wtf.zip.brisvale-new-4242-4f-0").c_str(), 0644), 0);
    for (const char* look_alike :
         {"wtf.zip.brisvale-new-4242-1f", "wtf.zip.brisvale-new-4242-1f-0.keep", "wtf.zip.brisvale-new-42x2-1f-0",
          "wtf.zip.brisvale-new-4242-1g-0", "wtf.zip.brisvale-4242-1f-0"}) {
        dir_.write(std::string("backups/") + look_alike, "a file of its own");
    }
    std::set<std::string> kept = test::names_in(backups);
    kept.erase(killed);

    auto r = write_wtf_zip(install(), out());

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(test::names_in(backups), kept);
    EXPECT_EQ(files_in_archive(out()),
              (std::map<std::string, std::string>{{"WTF/Config.wtf", "x"}, {"WTF/big.wtf", test::noise(256 * 1024)}}));
    EXPECT_EQ(dir_.read("elsewhere.zip"), "not an archive in progress");
    EXPECT_EQ(dir_.read("backups/wtf.zip.brisvale-new-4242-1f-0"), "another backup's archive");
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

// The game may change WTF while a backup runs (it rotates its saved files as it logs out): a file
// the walk has listed may be gone, a named pipe or a link to a file outside WTF by the time the
// walk opens it. Each file is read once, as the walk reaches it: such a file is left out, the
// answer comes at once, and no byte from outside WTF is packed.
enum class Change { Removed, NamedPipe, LinkOutside };

struct ChangedFile {
    const char* name;
    Change change;
};

class ChangedAfterTheWalkListedIt : public Backup, public ::testing::WithParamInterface<ChangedFile> {};

TEST_P(ChangedAfterTheWalkListedIt, IsLeftOutAndNothingFromOutsideIsPacked) {
    const ChangedFile& c = GetParam();
    dir_.write("WTF/Config.wtf", "settings");
    const fs::path rotated = dir_.write("WTF/Account/SavedVariables.lua", "saved variables");
    const fs::path outside = dir_.write("outside/secret.txt", "NOT-THE-PLAYERS-SETTINGS");
    // A writer at the pipe's other end: it gets through its open only once the backup opens the
    // pipe for reading, which would otherwise wait for it for good.
    std::optional<std::thread> pipe_writer;
    std::atomic<bool> releasing{false}, opened_by_backup{false};
    BackupHooks hooks;
    hooks.before_open = [&](const fs::path& path) {
        if (path != rotated) return;
        fs::remove(path);
        if (c.change == Change::LinkOutside) fs::create_symlink(outside, path);
        if (c.change == Change::NamedPipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            pipe_writer.emplace([&, path] {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) return;
                opened_by_backup = !releasing;
                (void)!::write(fd, "piped", 5);
                ::close(fd);
            });
        }
    };

    auto r = write_wtf_zip(install(), out(), hooks);

    if (pipe_writer) {
        // Lets the writer through when the backup never opened the pipe.
        releasing = true;
        const int reader = ::open(rotated.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pipe_writer->join();
        if (reader >= 0) ::close(reader);
    }
    EXPECT_FALSE(opened_by_backup) << "the backup opened the pipe";
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->files_zipped, 1u);
    EXPECT_EQ(r->bytes_zipped, 8u);
    const std::set<std::string> names = [&] {
        auto list = names_of(archive());
        return std::set<std::string>(list.begin(), list.end());
    }();
    EXPECT_EQ(names, (std::set<std::string>{"WTF/", "WTF/Account/", "WTF/Config.wtf"}));
    EXPECT_EQ(files_in_archive(out()), (std::map<std::string, std::string>{{"WTF/Config.wtf", "settings"}}));
    EXPECT_EQ(test::names_in(dir_.path() / "backups"), std::set<std::string>{"wtf.zip"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterTheWalkListedIt,
                         ::testing::Values(ChangedFile{"Removed", Change::Removed},
                                           ChangedFile{"BecameANamedPipe", Change::NamedPipe},
                                           ChangedFile{"BecameALinkToAFileOutside", Change::LinkOutside}),
                         test::RowName());

// The player made the archive's name a link into a synced folder: the file it leads to gets the
// new archive, written beside it and renamed onto it, and the link stays.
struct LinkedArchive {
    const char* name;
    bool older_archive_there;  // else the link leads to a name no file has yet
};

class ArchiveNameIsALink : public Backup, public ::testing::WithParamInterface<LinkedArchive> {};

TEST_P(ArchiveNameIsALink, TheFileItLeadsToGetsTheArchive) {
    const LinkedArchive& c = GetParam();
    dir_.write("WTF/Config.wtf", "settings");
    fs::create_directories(dir_.path() / "dropbox");
    if (c.older_archive_there) dir_.write("dropbox/wtf.zip", "an older archive");
    fs::create_directories(dir_.path() / "backups");
    fs::create_symlink(dir_.path() / "dropbox/wtf.zip", dir_.path() / "backups/latest.zip");

    auto r = write_wtf_zip(install(), out("backups/latest.zip"));

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "backups/latest.zip")) << "the link stays";
    EXPECT_EQ(files_in_archive(dir_.path() / "dropbox/wtf.zip"),
              (std::map<std::string, std::string>{{"WTF/Config.wtf", "settings"}}));
    EXPECT_EQ(test::names_in(dir_.path() / "dropbox"), std::set<std::string>{"wtf.zip"});
    EXPECT_EQ(test::names_in(dir_.path() / "backups"), std::set<std::string>{"latest.zip"});
}

INSTANTIATE_TEST_SUITE_P(Links, ArchiveNameIsALink,
                         ::testing::Values(LinkedArchive{"ToAnOlderArchive", true},
                                           LinkedArchive{"ToANameNotMadeYet", false}),
                         test::RowName());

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
