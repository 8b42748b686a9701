/*
 * Checks how a backup zip is restored over an install folder: which entries reach the disk, what
 * the returned count covers, and that a failed restore leaves the old contents in place. The round
 * trip packs its archive with write_wtf_zip; other tests build one by hand with write_archive,
 * some spoil an entry with damage_entry, and then run the restore and compare its message, the
 * file contents and the listing from files_under. Hand-made archives live in a temporary folder of
 * their own, so a listing of the install folder shows exactly what the restore left there.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/backup_commands.h"
#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "support/file_size_limit.h"
#include "support/noise.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

// Writes an archive holding exactly `entries`, stored (uncompressed) so that tests can find and
// damage an entry's bytes.
void write_archive(const fs::path& path, std::vector<test::ZipEntry> entries) {
    // The entries were passed by value, so this changes only the helper's copy.
    for (auto& e : entries) e.deflate = false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << test::make_zip(entries);
    // Flushed here because a write error in the stream's destructor would go unnoticed. The
    // assertion returns from this helper only, not from the test that called it.
    ASSERT_TRUE(out.flush()) << path;
}

// Lists regular files by their path relative to `folder`, sorted because directory iteration has
// no fixed order. Folders are left out, so tests that care about one check it separately. A link
// to a file is listed too, since is_regular_file follows links.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) files.push_back(e.path().lexically_relative(folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Damages the stored data `needle` of an archive in `dir`: that entry's CRC no longer matches.
void damage_entry(const TempDir& dir, const std::string& archive, const std::string& needle) {
    dir.write(archive, test::corrupt_stored_data(dir.read(archive), needle));
}

// Packs a tree and restores it into a second, empty folder, so each file found there must have
// come out of the archive.
TEST(Restore, RoundTripOfABackup) {
    TempDir from, to;
    from.write("WTF/Config.wtf", "SET locale \"enGB\"\n");
    // Past the writer's buffer even deflated: its header is completed in the file, not in memory.
    from.write("WTF/Account/ACC/macros-cache.txt", test::noise(70000));
    from.write("WTF/Account/ACC/Realm/Char/layout-local.txt", "layout");
    fs::create_directories(from.path() / "WTF" / "Empty");
    auto packed = write_wtf_zip(from.path().string(), (from.path() / "wtf.zip").string());
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ(packed->files_zipped, 3u);
    // The sizes before compression: 18 for the settings line with its newline, 70000 of noise and
    // 6 for "layout", 70024 in total. The empty folder adds to neither figure.
    EXPECT_EQ(packed->bytes_zipped, 18u + 70000u + 6u);

    auto restored = restore_wtf(to.path().string(), (from.path() / "wtf.zip").string());
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    EXPECT_EQ(restored.value(), 3u);
    // Comparing whole listings also catches a file too many; the loop below would notice only
    // missing or changed ones.
    EXPECT_EQ(files_under(to.path() / "WTF"), files_under(from.path() / "WTF"));
    for (const auto& f : files_under(from.path() / "WTF")) EXPECT_EQ(to.read("WTF/" + f), from.read("WTF/" + f)) << f;
    // files_under skips folders, so the empty one needs its own check.
    EXPECT_TRUE(fs::is_directory(to.path() / "WTF" / "Empty"));
}

// The restore merges into WTF: a file the archive lacks stays, one it holds is replaced, and
// entries leading elsewhere are passed over without failing the whole restore.
TEST(Restore, OnlyEntriesInsideWtfAreWritten) {
    TempDir install, archive_dir;
    install.write("Wow.exe", "the real game");
    install.write("WTF/kept.txt", "not in the archive");
    install.write("WTF/Config.wtf", "old settings");
    auto zip = archive_dir.path() / "mixed.zip";
    // Names are judged after folding. "WTF/../Wow.exe" begins with WTF/ but folds to Wow.exe,
    // outside the folder, and is skipped; "WTF/sub/../folded.txt" folds to WTF/folded.txt and is
    // written. The match is case-sensitive and needs the whole component, which rules out "wtf/"
    // and "WTFX/".
    write_archive(zip, {
                           {"WTF/", ""},
                           {"WTF/Config.wtf", "new settings"},
                           {"Interface/AddOns/Evil/Evil.toc", "x"},
                           {"wtf/lower.txt", "x"},
                           {"WTFX/other.txt", "x"},
                           {"WTF/../Wow.exe", "replaced game"},
                           {"../outside.txt", "x"},
                           {"/absolute.txt", "x"},
                           {"C:/drive.txt", "x"},
                           {"WTF\\Account\\backslashes.txt", "slashes either way"},
                           {"WTF/sub/../folded.txt", "folded"},
                           // Working files of the launcher that older backups packed.
                           {"WTF/Config.wtf.brisvale-4242-1f-0", "a killed restore's staged file"},
                           {"WTF/Account/big.wtf.brisvale-new-4242-1f-0", "a killed backup's archive"},
                           {"WTF/Config.wtf.brisvale-tmp", "a killed locale write's file"},
                       });
    auto r = restore_wtf(install.path().string(), zip.string());
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Config.wtf, backslashes.txt and folded.txt. The "WTF/" folder entry is not counted, and
    // neither are skipped entries; this is also what covers "/absolute.txt" and "C:/drive.txt",
    // which have no check of their own below.
    EXPECT_EQ(r.value(), 3u);
    EXPECT_EQ(install.read("WTF/Config.wtf"), "new settings");
    EXPECT_EQ(install.read("WTF/kept.txt"), "not in the archive");
    EXPECT_EQ(install.read("WTF/Account/backslashes.txt"), "slashes either way");
    EXPECT_EQ(install.read("WTF/folded.txt"), "folded");
    EXPECT_EQ(install.read("Wow.exe"), "the real game");
    EXPECT_FALSE(fs::exists(install.path() / "Interface"));
    EXPECT_FALSE(fs::exists(install.path() / "wtf"));
    EXPECT_FALSE(fs::exists(install.path() / "WTFX"));
    EXPECT_FALSE(fs::exists(install.path().parent_path() / "outside.txt"));
    EXPECT_FALSE(fs::exists(install.path() / "WTF/Config.wtf.brisvale-4242-1f-0"));
    EXPECT_FALSE(fs::exists(install.path() / "WTF/Account/big.wtf.brisvale-new-4242-1f-0"));
    EXPECT_FALSE(fs::exists(install.path() / "WTF/Config.wtf.brisvale-tmp"));
}

// Without a trailing slash the name is that of a file, so it is written and counted, unlike the
// "WTF/" folder entry elsewhere in these tests.
TEST(Restore, EntryNamedWtfAloneIsAFile) {
    TempDir install, archive_dir;
    auto zip = archive_dir.path() / "file.zip";
    write_archive(zip, {{"WTF", "a file named WTF"}});
    auto r = restore_wtf(install.path().string(), zip.string());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), 1u);
    EXPECT_EQ(install.read("WTF"), "a file named WTF");
}

// An entry whose bytes were damaged fails its checksum at its end: the good file on disk stays
// exactly as it was and no temporary file is left beside it.
TEST(Restore, CorruptEntryLeavesTheOriginalFileIntact) {
    TempDir install, archive_dir;
    install.write("WTF/Config.wtf", "good settings");
    auto zip = archive_dir.path() / "zip_entry_bad_crc.zip";
    const std::string payload = "SETTINGS-FROM-THE-ARCHIVE-" + std::string(1000, 'z');
    write_archive(zip, {{"WTF/Config.wtf", payload}});
    damage_entry(archive_dir, "zip_entry_bad_crc.zip", "SETTINGS-FROM-THE-ARCHIVE");

    auto r = restore_wtf(install.path().string(), zip.string());
    ASSERT_FALSE(r.ok());
    // A damaged entry is reported by its name inside the archive, not by the path of its target on
    // disk.
    EXPECT_EQ(r.error().message(), "i/o error: WTF/Config.wtf: CRC error");
    EXPECT_EQ(install.read("WTF/Config.wtf"), "good settings");
    // The listing covers the whole install folder, so a leftover temporary file would show up
    // under whatever name it had.
    EXPECT_EQ(files_under(install.path()), std::vector<std::string>{"WTF/Config.wtf"});
}

// Three entries, the second damaged: the restore fails and no file or folder changed, not even the
// first entry's, which was already read whole.
TEST(Restore, ABadEntryInTheMiddleChangesNothing) {
    TempDir install, archive_dir;
    install.write("WTF/Config.wtf", "old config");
    install.write("WTF/Macros.txt", "old macros");
    auto zip = archive_dir.path() / "zip_second_of_three_bad_crc.zip";
    write_archive(zip, {{"WTF/Config.wtf", "NEW-CONFIG"},
                        {"WTF/Account/Layout.txt", "SECOND-ENTRY-" + std::string(100, 'b')},
                        {"WTF/Macros.txt", "NEW-MACROS"}});
    // This text occurs in the second entry only, so the first and third still pass their
    // checksums.
    damage_entry(archive_dir, "zip_second_of_three_bad_crc.zip", "SECOND-ENTRY-");

    auto r = restore_wtf(install.path().string(), zip.string());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "i/o error: WTF/Account/Layout.txt: CRC error");
    EXPECT_EQ(install.read("WTF/Config.wtf"), "old config");
    EXPECT_EQ(install.read("WTF/Macros.txt"), "old macros");
    EXPECT_EQ(files_under(install.path()), (std::vector<std::string>{"WTF/Config.wtf", "WTF/Macros.txt"}));
    EXPECT_FALSE(fs::exists(install.path() / "WTF" / "Account")) << "the folder made for the entry is gone again";
}

// A file entry whose target is a folder cannot be put in place: nothing else is either.
TEST(Restore, AnEntryThatCannotReplaceItsTargetChangesNothing) {
    TempDir install, archive_dir;
    install.write("WTF/Config.wtf", "old config");
    install.write("WTF/Account/kept.txt", "kept");
    auto zip = archive_dir.path() / "file_over_folder.zip";
    write_archive(zip, {{"WTF/Config.wtf", "new config"}, {"WTF/New.txt", "new"}, {"WTF/Account", "a file"}});
    auto r = restore_wtf(install.path().string(), zip.string());
    ASSERT_FALSE(r.ok());
    // The trouble is with the target, so the message gives its path on disk rather than the
    // entry's name.
    EXPECT_EQ(r.error().message(),
              "i/o error: " + (install.path() / "WTF" / "Account").string() + ": Is a directory (os error 21)");
    EXPECT_EQ(install.read("WTF/Config.wtf"), "old config");
    EXPECT_EQ(files_under(install.path()), (std::vector<std::string>{"WTF/Account/kept.txt", "WTF/Config.wtf"}));
}

// The third rename fails (its target is immutable): the two files already replaced get their old
// contents back and the new file that had no old one is removed.
TEST(Restore, ARenameThatFailsPutsTheReplacedFilesBack) {
    TempDir install, archive_dir;
    install.write("WTF/Config.wtf", "old config");
    install.write("WTF/Locked.txt", "locked");
    auto zip = archive_dir.path() / "third_target_immutable.zip";
    // The locked file is last on purpose: Config.wtf, which has an old version, and Fresh.txt,
    // which has none, are replaced before the failure and need different ways of undoing.
    write_archive(zip,
                  {{"WTF/Config.wtf", "new config"}, {"WTF/Fresh.txt", "fresh"}, {"WTF/Locked.txt", "new locked"}});
    const auto locked = install.path() / "WTF" / "Locked.txt";
    // Setting the immutable flag takes privileges and a file system that supports it; where either
    // is missing the test is skipped before anything is restored.
    if (std::system(("chattr +i '" + locked.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i is not available on this file system";
    }
    auto r = restore_wtf(install.path().string(), zip.string());
    // Cleared before the first assertion that could leave the test, because an immutable file
    // cannot be deleted with its folder. ADD_FAILURE lets the remaining checks run.
    if (std::system(("chattr -i '" + locked.string() + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i failed";
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "i/o error: " + locked.string() + ": Operation not permitted (os error 1)");
    EXPECT_EQ(install.read("WTF/Config.wtf"), "old config");
    EXPECT_EQ(install.read("WTF/Locked.txt"), "locked");
    // Fresh.txt is missing from the list: undoing a file that had no old version means removing
    // it.
    EXPECT_EQ(files_under(install.path()), (std::vector<std::string>{"WTF/Config.wtf", "WTF/Locked.txt"}));
}

// The player keeps the settings in a synced folder, WTF/Config.wtf a link to it: the file it leads
// to gets the restored bytes (written beside it, renamed onto it) and the link stays.
TEST(Restore, WritesThroughALinkAtTheFileName) {
    TempDir install, archive_dir;
    install.write("sync/Config.wtf", "old settings");
    fs::create_directories(install.path() / "WTF");
    fs::create_symlink(install.path() / "sync/Config.wtf", install.path() / "WTF/Config.wtf");
    auto zip = archive_dir.path() / "config.zip";
    write_archive(zip, {{"WTF/Config.wtf", "restored settings"}});

    auto r = restore_wtf(install.path().string(), zip.string());

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value(), 1u);
    EXPECT_TRUE(fs::is_symlink(install.path() / "WTF/Config.wtf")) << "the link stays";
    EXPECT_EQ(install.read("sync/Config.wtf"), "restored settings");
    // The link appears as a file because files_under follows it. "WTF" sorts before "sync" since
    // capitals come first in byte order.
    EXPECT_EQ(files_under(install.path()), (std::vector<std::string>{"WTF/Config.wtf", "sync/Config.wtf"}))
        << "no file is left beside either";
}

// A disk that fills up while a file is restored: the error names the file, and nothing changed.
TEST(Restore, AFullDiskNamesTheFile) {
    TempDir install, archive_dir;
    install.write("WTF/Config.wtf", "old settings");
    auto zip = archive_dir.path() / "too_large_for_the_disk.zip";
    // 256 KiB against a limit of 64 KiB, so writing the restored file has to fail partway. The
    // archive itself is written before the limit applies.
    write_archive(zip, {{"WTF/Config.wtf", test::noise(256 * 1024)}});

    const std::string error = test::run_with_file_size_limit(64 * 1024, [&] {
        auto r = restore_wtf(install.path().string(), zip.string());
        return r.ok() ? std::string("ok") : r.error().message();
    });

    // The limit stands in for a full disk, hence "File too large" as the reason. The path is the
    // canonical one, which differs from install.path() if the temporary folder is reached through
    // a link.
    EXPECT_EQ(error, "i/o error: " + (fs::canonical(install.path()) / "WTF/Config.wtf").string() +
                         ": File too large (os error 27)");
    EXPECT_EQ(install.read("WTF/Config.wtf"), "old settings");
    EXPECT_EQ(files_under(install.path()), std::vector<std::string>{"WTF/Config.wtf"});
}

TEST(Restore, ArchiveThatCannotBeRead) {
    TempDir install, archive_dir;
    auto not_zip = archive_dir.write("notes.txt", "this is not a zip archive at all, just text");
    auto r = restore_wtf(install.path().string(), not_zip.string());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message().starts_with("zip error: ")) << r.error().message();
    // Not even an empty WTF folder is created for an archive that cannot be read.
    EXPECT_TRUE(fs::is_empty(install.path()));

    auto missing = restore_wtf(install.path().string(), (archive_dir.path() / "missing.zip").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "i/o error: " + (archive_dir.path() / "missing.zip").string() +
                                             ": No such file or directory (os error 2)");

    // The archive passed here is the unreadable one again, so the message also shows that the
    // install folder is checked before the archive's contents.
    auto bad_install = restore_wtf("/no/such/brisvale", not_zip.string());
    ASSERT_FALSE(bad_install.ok());
    EXPECT_EQ(bad_install.error().message(),
              "install dir invalid: /no/such/brisvale: No such file or directory (os error 2)");
}

TEST(Restore, CommandAnswersTheCount) {
    TempDir install, archive_dir;
    auto zip = archive_dir.path() / "one.zip";
    write_archive(zip, {{"WTF/", ""}, {"WTF/a.txt", "a"}});
    test::SilentApp app;
    // Goes through the command layer with a JSON payload, as opposed to calling restore_wtf
    // directly.
    auto call = [&](Json payload) {
        return restore_wtf_command(CommandArgs("restore_wtf", CommandPayload::json(std::move(payload))), app);
    };
    auto no_zip = call({{"installDir", install.path().string()}});
    ASSERT_FALSE(no_zip.ok());
    EXPECT_EQ(no_zip.error(),
              "invalid args `zipPath` for command `restore_wtf`: command restore_wtf missing required key zipPath");
    auto ok = call({{"installDir", install.path().string()}, {"zipPath", zip.string()}});
    ASSERT_TRUE(ok.ok());
    // The answer is a bare JSON number; a string would dump with quotes. The folder entry is again
    // left out of the count.
    EXPECT_EQ(ok.value().dump(), "1");
}

}  // namespace
}  // namespace brisvale::backup
