/*
 * Tests how replace_executable swaps the launcher's file: the new build is written beside the
 * target under a temporary name and then renamed over it. The tests look at the target's content,
 * mode and inode and at the names left in the folder, after a success and after failures at the
 * write and at the rename. The longest one kills an update halfway and checks which leftovers the
 * next update clears away. Folders are temporary, so the tests do not depend on one another.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <span>
#include <string>

#include "lib/files/locked_file.h"
#include "lib/files/unique_fd.h"
#include "platform/updater/replace_executable.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/temp_dir.h"

namespace brisvale::updater {
namespace {

namespace fs = std::filesystem;

// In calls such as bytes_of("new build") the temporary string lives until the full expression
// ends, long enough for the call it is passed to; a span kept in a variable would dangle.
std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Hidden names count too, so a leftover copy, whose name starts with a dot, is seen.
std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplaceExecutable, ReplacesTheFileInOneStepAndKeepsItExecutable) {
    TempDir dir;
    const auto target = dir.write("brisvale-launcher", "old build");
    // Starting from 0600 shows that the 0755 found later is set by the replacement and not carried
    // over from the old file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    ASSERT_TRUE(replace_executable(target, bytes_of("new build")));

    EXPECT_EQ(dir.read("brisvale-launcher"), "new build");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so a stray
    // special bit would fail the test as well.
    EXPECT_EQ(after.st_mode & 07777, 0755u);
    EXPECT_NE(after.st_ino, before.st_ino) << "a rename puts a new file in place, never a rewrite of the old one";
    EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left beside it";
}

TEST(ReplaceExecutable, AnOpenHandleOfTheOldFileStillReadsTheOldProgram) {
    TempDir dir;
    const auto target = dir.write("brisvale-launcher", "old build");
    // Opened before the replacement: the handle stays bound to the old inode, which lives on after
    // the rename until it is closed. A rewrite in place would show the new bytes here.
    FILE* running = std::fopen(target.c_str(), "rb");
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(replace_executable(target, bytes_of("new build")));
    // Zero-filled and longer than the 9 bytes read, so the text ends with a null.
    char buf[16] = {};
    ASSERT_EQ(std::fread(buf, 1, 9, running), 9u);
    std::fclose(running);
    EXPECT_EQ(std::string(buf), "old build");
    EXPECT_EQ(dir.read("brisvale-launcher"), "new build");
}

TEST(ReplaceExecutable, AFolderThatCannotBeWrittenIsAClearErrorAndLeavesNothing) {
    TempDir dir;
    // A file where the folder should be: as root, permission bits would not stop the write.
    const auto not_a_folder = dir.write("bin", "a file");
    const auto target = not_a_folder / "brisvale-launcher";
    auto result = replace_executable(target, bytes_of("new build"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateErrorKind::InstallFailed);
    // The message names the folder, not the target, since the failure comes before the target is
    // touched.
    EXPECT_EQ(result.error().message(), "couldn't replace the launcher: cannot write to the folder " +
                                            not_a_folder.string() + ": Not a directory (os error 20)");
    EXPECT_EQ(dir.read("bin"), "a file");
}

TEST(ReplaceExecutable, AnImmutableFolderLeavesTheOldFile) {
    TempDir dir;
    const auto folder = dir.path() / "install";
    fs::create_directory(folder);
    const auto target = folder / "brisvale-launcher";
    {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fputs("old build", f);
        std::fclose(f);
    }
    // Setting the flag needs privileges and support from the file system, so a refusal skips the
    // test. Unlike permission bits, the flag also stops root.
    if (std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i is not available on this file system";
    }
    auto result = replace_executable(target, bytes_of("new build"));
    // The flag is cleared before the first ASSERT, because a failed ASSERT returns at once and
    // would leave a folder that cannot be deleted.
    if (std::system(("chattr -i '" + folder.string() + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i failed";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateErrorKind::InstallFailed);
    EXPECT_NE(result.error().message().find("cannot write to the folder"), std::string::npos)
        << result.error().message();
    EXPECT_EQ(dir.read("install/brisvale-launcher"), "old build");
    EXPECT_EQ(entries_in(folder), 1u);
}

TEST(ReplaceExecutable, RenameFailureRemovesTheTemporaryFile) {
    TempDir dir;
    // A non-empty folder in the target's place: the rename fails after the new file is written.
    const auto target = dir.path() / "brisvale-launcher";
    dir.write("brisvale-launcher/keep", "x");
    auto result = replace_executable(target, bytes_of("new build"));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("cannot rename over"), std::string::npos) << result.error().message();
    // The one entry is the folder in the target's place; the new file, already written, must be
    // gone.
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_EQ(dir.read("brisvale-launcher/keep"), "x");
}

// An update killed while it writes its new copy (the process ends inside the write, nothing of
// its own runs after) leaves that copy beside the launcher; the next update removes it, and
// nothing else: not the copy another update is writing now, not a link of that name nor what it
// leads to, not a folder or a named pipe of that name, not a name that only looks like it.
TEST(ReplaceExecutable, TheNextUpdateRemovesTheCopyAKilledOneLeft) {
    TempDir dir;
    const auto target = dir.write("brisvale-launcher", "old build");
    const std::string package(256 * 1024, '#');
    // The package is 256 KiB and the file size limit 64 KiB, so the process ends a quarter of the
    // way through the write. The result is discarded because the killed call never returns one.
    ASSERT_TRUE(test::killed_past_file_size(64 * 1024, [&] { (void)replace_executable(target, bytes_of(package)); }));
    std::set<std::string> left = test::names_in(dir.path());
    left.erase("brisvale-launcher");
    ASSERT_EQ(left.size(), 1u) << "the killed update leaves its copy";
    const std::string killed = *left.begin();
    EXPECT_TRUE(killed.starts_with(".brisvale-launcher.update-")) << killed;
    // Exactly the limit: the bytes written before the kill are still there, which proves that the
    // update died during the write and not before it.
    EXPECT_EQ(fs::file_size(dir.path() / killed), 64u * 1024);

    const auto being_written = dir.write(".brisvale-launcher.update-Writ3r", "another update's copy");
    UniqueFd writer(::open(being_written.c_str(), O_RDWR | O_CLOEXEC));
    // The lock is what tells a copy in use from an abandoned one. writer has to stay open until
    // the next update has run, as closing it would release the lock.
    ASSERT_EQ(lock_without_waiting(writer.get()), 0);
    const auto elsewhere = dir.write("elsewhere", "not a copy");
    fs::create_symlink(elsewhere, dir.path() / ".brisvale-launcher.update-L1nk00");
    fs::create_directory(dir.path() / ".brisvale-launcher.update-Fo1der");
    // Opening a named pipe for reading normally waits for a writer, so a cleanup that opened it
    // that way would hang here.
    ASSERT_EQ(::mkfifo((dir.path() / ".brisvale-launcher.update-P1pe00").c_str(), 0644), 0);
    // These names miss the pattern by one part or another: too few characters after the dash,
    // something after them, an underscore among them, no leading dot, "updates" for "update" at
    // the same total length, or another program's name.
    for (const char* look_alike :
         {".brisvale-launcher.update-abc", ".brisvale-launcher.update-ABCDEF.keep", ".brisvale-launcher.update-AB_DEF",
          "brisvale-launcher.update-ABCDEF", ".brisvale-launcher.updates-ABCDE", ".other.update-ABCDEF"}) {
        dir.write(look_alike, "a file of its own");
    }
    // Taken before the update and without the killed copy, so the comparison below catches a file
    // wrongly removed as well as a new one left behind.
    std::set<std::string> kept = test::names_in(dir.path());
    kept.erase(killed);

    ASSERT_TRUE(replace_executable(target, bytes_of("new build")));

    EXPECT_EQ(test::names_in(dir.path()), kept);
    EXPECT_EQ(dir.read("brisvale-launcher"), "new build");
    EXPECT_EQ(dir.read("elsewhere"), "not a copy");
    EXPECT_EQ(dir.read(".brisvale-launcher.update-Writ3r"), "another update's copy");
}

TEST(ReplaceExecutable, RunningExecutableIsThisTestProgram) {
    auto path = running_executable_path();
    ASSERT_TRUE(path);
    // The expected name is that of the test binary, so renaming the binary means changing it here.
    EXPECT_EQ(path->filename(), "test_updater");
}

}  // namespace
}  // namespace brisvale::updater
