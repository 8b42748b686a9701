/*
 * Runs the cache clearing on real temporary install folders and compares its report with what is
 * left on disk. Each call takes the install folder, empties Cache and then WDB, and gives either a
 * record of files, bytes and folder names or an error that ends the run at once. Most tests write
 * their files first, call cache_clear and then look at both the record and the folders. The last
 * one also goes through cache_clear_command, which takes the folder from the call's payload.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/cache/cache_clear.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::cache {
namespace {

namespace fs = std::filesystem;

// The folder check has to come first: fs::is_empty is also true for a plain file of zero bytes,
// and it throws when the path does not exist.
bool is_empty_folder(const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }

TEST(CacheClear, CountsNestedFilesAndKeepsBothFolders) {
    TempDir dir;
    dir.write("Cache/a.bin", std::string(10, 'a'));
    dir.write("Cache/b.bin", std::string(20, 'b'));
    dir.write("Cache/sub/c.bin", "c");
    dir.write("Cache/sub/d.bin", "d");
    dir.write("Cache/sub/deeper/e.bin", "e");
    dir.write("WDB/enGB/creaturecache.wdb", std::string(100, 'w'));
    fs::create_directories(dir.path() / "WDB" / "empty");
    auto r = cache_clear(dir.path().string());
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Only files count: sub, deeper, enGB and the empty folder are removed without adding to the
    // 6. The bytes are 10 + 20 + 1 + 1 + 1 + 100 = 133.
    EXPECT_EQ(r->files_removed, 6u);
    EXPECT_EQ(r->bytes_freed, 133u);
    EXPECT_EQ(r->to_json().dump(), R"({"bytesFreed":133,"filesRemoved":6,"dirsCleared":["Cache","WDB"]})");
    EXPECT_TRUE(is_empty_folder(dir.path() / "Cache"));
    EXPECT_TRUE(is_empty_folder(dir.path() / "WDB"));
}

TEST(CacheClear, MissingFoldersAreNotListed) {
    TempDir dir;
    // An install folder with neither cache folder is a success with nothing done, not an error.
    auto none = cache_clear(dir.path().string());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->to_json().dump(), R"({"bytesFreed":0,"filesRemoved":0,"dirsCleared":[]})");

    fs::create_directories(dir.path() / "Cache");
    auto only_cache = cache_clear(dir.path().string());
    ASSERT_TRUE(only_cache.ok());
    // The list names the folders that were found, not those that held something, so an empty Cache
    // appears in it.
    EXPECT_EQ(only_cache->to_json().dump(), R"({"bytesFreed":0,"filesRemoved":0,"dirsCleared":["Cache"]})");
    EXPECT_TRUE(is_empty_folder(dir.path() / "Cache"));
    EXPECT_FALSE(fs::exists(dir.path() / "WDB")) << "a missing folder is not created";
    EXPECT_FALSE(fs::exists(dir.path() / "Data" / "Cache"));
}

TEST(CacheClear, PlainFileNamedWdbStays) {
    TempDir dir;
    dir.write("WDB", "not a folder");
    auto r = cache_clear(dir.path().string());
    ASSERT_TRUE(r.ok());
    // A plain file under the folder's name is listed as well, but it adds nothing to the counts
    // and keeps its content.
    EXPECT_EQ(r->to_json().dump(), R"({"bytesFreed":0,"filesRemoved":0,"dirsCleared":["WDB"]})");
    EXPECT_EQ(dir.read("WDB"), "not a folder");
}

TEST(CacheClear, LinksAreRemovedNeverFollowed) {
    TempDir dir;
    dir.write("outside/keep.txt", "precious");
    dir.write("Cache/sub/real.bin", "12345");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "Cache" / "sub" / "link-to-outside");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "Cache" / "top-link");
    auto r = cache_clear(dir.path().string());
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The link at the top counts as one entry; the one inside the sub-folder is not counted.
    EXPECT_EQ(r->files_removed, 2u);
    // The size of a symbolic link is the length of the path it points to. So top-link adds the
    // length of the path of outside to the 5 bytes of real.bin, and the inner link adds nothing.
    EXPECT_EQ(r->bytes_freed, 5u + fs::path(dir.path() / "outside").string().size());
    EXPECT_TRUE(is_empty_folder(dir.path() / "Cache"));
    EXPECT_EQ(dir.read("outside/keep.txt"), "precious");
}

TEST(CacheClear, ReadOnlyFileIsRemovedAndCounted) {
    TempDir dir;
    auto file = dir.write("WDB/locked.wdb", "1234");
    // On POSIX systems the right to remove a file comes from its folder and not from the file's
    // own mode, so a read-only file must not stop the clearing.
    fs::permissions(file, fs::perms::owner_read);
    auto r = cache_clear(dir.path().string());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->files_removed, 1u);
    EXPECT_EQ(r->bytes_freed, 4u);
    EXPECT_TRUE(is_empty_folder(dir.path() / "WDB"));
}

TEST(CacheClear, FailedRemovalNamesTheEntryAndStops) {
    TempDir dir;
    auto stuck = dir.write("Cache/stuck.bin", "x");
    dir.write("WDB/kept.wdb", "y");
    // Root may remove anything it can write; an immutable file it cannot.
    std::string lock = "chattr +i '" + stuck.string() + "' 2>/dev/null";
    // The user is checked first, so chattr runs only as root. If it fails, for instance on a file
    // system without that attribute, the test is skipped, as nothing would then make the removal
    // fail.
    if (::geteuid() != 0 || std::system(lock.c_str()) != 0) GTEST_SKIP() << "needs root and chattr";
    auto r = cache_clear(dir.path().string());
    // Unlocked before any assertion, so the temporary folder can always be removed.
    ASSERT_EQ(std::system(("chattr -i '" + stuck.string() + "'").c_str()), 0);
    ASSERT_FALSE(r.ok());
    // The message holds the resolved path, so the expected one is resolved too; the two would
    // differ if the temporary folder were reached through a link.
    EXPECT_EQ(r.error().message(),
              "i/o error while clearing cache: " + (fs::canonical(dir.path()) / "Cache" / "stuck.bin").string() +
                  ": Operation not permitted (os error 1)");
    EXPECT_EQ(dir.read("WDB/kept.wdb"), "y") << "WDB is not touched after the failure";
}

TEST(CacheClear, InstallFolderAndArguments) {
    // A missing install folder is an error, unlike a missing Cache or WDB inside one that exists.
    auto r = cache_clear("/no/such/brisvale/install");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(),
              "install folder not found: /no/such/brisvale/install: No such file or directory (os error 2)");

    test::SilentApp app;
    // The command form adds the reading of installDir: without it the call ends with the usual
    // argument error and no folder is looked at.
    auto missing = cache_clear_command(CommandArgs("cache_clear", CommandPayload::json(Json::object())), app);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(
        missing.error(),
        "invalid args `installDir` for command `cache_clear`: command cache_clear missing required key installDir");
    TempDir dir;
    auto ok =
        cache_clear_command(CommandArgs("cache_clear", CommandPayload::json({{"installDir", dir.path().string()}})),
                            app);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value().dump(), R"({"bytesFreed":0,"filesRemoved":0,"dirsCleared":[]})");
}

}  // namespace
}  // namespace brisvale::cache
