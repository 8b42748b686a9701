#include "lib/files/locked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "lib/files/unique_fd.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/read_file.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

// Two writers of one partial file through two paths (its folder and a link to it): the second is
// refused without waiting and without changing a byte, until the first lets go.
TEST(LockedFile, OneWriterThroughAnyPath) {
    TempDir dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
    const fs::path by_folder = dir.path() / "real/z.MPQ.partial";
    const fs::path by_link = dir.path() / "alias/z.MPQ.partial";
    dir.write("real/z.MPQ.partial", "bytes so far");

    {
        auto first = LockedFile::take(by_folder);
        ASSERT_TRUE(first.ok());
        auto second = LockedFile::take(by_link);
        ASSERT_FALSE(second.ok());
        EXPECT_TRUE(second.error().busy);
        EXPECT_EQ(test::read_file(by_folder), "bytes so far");
        EXPECT_TRUE(first.value().is_at(by_link, 12));
        EXPECT_FALSE(first.value().is_at(by_link, 11));

        // Another process meets the same lock.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto taken = LockedFile::take(by_link);
            ::_exit(!taken.ok() && taken.error().busy ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto again = LockedFile::take(by_link);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(test::read_file(by_folder), "bytes so far");
}

// A holder that renamed its file into place still holds that file; the old name is free for a
// new file, and an empty file that nobody wrote goes when it is let go.
TEST(LockedFile, TheLockFollowsTheFileNotTheName) {
    TempDir dir;
    const fs::path partial = dir.path() / "a.partial";
    const fs::path target = dir.path() / "a";
    auto held = LockedFile::take(partial);
    ASSERT_TRUE(held.ok());
    ASSERT_EQ(::write(held.value().fd(), "abc", 3), 3);
    fs::rename(partial, target);
    EXPECT_TRUE(held.value().is_at(target, 3));
    EXPECT_FALSE(held.value().is_at(partial));

    auto fresh = LockedFile::take(partial);
    ASSERT_TRUE(fresh.ok());
    EXPECT_FALSE(fresh.value().is_at(target));
    fresh.value().remove_if_empty();
    EXPECT_FALSE(fs::exists(partial));
    held.value().remove_if_empty();  // not empty, and no longer at its first name
    EXPECT_EQ(test::read_file(target), "abc");
    EXPECT_EQ(held.value().close(), 0);
}

// A symbolic link at the name is never followed: what it leads to is neither created, changed
// nor locked, and the refusal says it met a link.
TEST(LockedFile, ALinkAtTheNameIsNeverFollowed) {
    struct Case {
        const char* name;
        bool destination_exists;
    } cases[] = {{"link_to_a_file", true}, {"dangling_link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path destination = dir.path() / "elsewhere";
        if (c.destination_exists) dir.write("elsewhere", "not a download");
        const fs::path partial = dir.path() / "z.MPQ.partial";
        fs::create_symlink(destination, partial);

        auto taken = LockedFile::take(partial);

        ASSERT_FALSE(taken.ok());
        EXPECT_FALSE(taken.error().busy);
        EXPECT_TRUE(taken.error().file.link());
        EXPECT_EQ(taken.error().file.errnum, ELOOP);
        EXPECT_TRUE(fs::is_symlink(partial));
        EXPECT_EQ(fs::exists(destination), c.destination_exists);
        if (c.destination_exists) {
            EXPECT_EQ(test::read_file(destination), "not a download");
            auto destination_free = LockedFile::take(destination);
            EXPECT_TRUE(destination_free.ok());
        }
    }
}

// A name that leads to the held file through a link is not the held file's own name.
TEST(LockedFile, ALinkToTheHeldFileIsNotWhereItIs) {
    TempDir dir;
    const fs::path partial = dir.path() / "a.partial";
    auto held = LockedFile::take(partial);
    ASSERT_TRUE(held.ok());
    fs::create_symlink(partial, dir.path() / "a");
    EXPECT_TRUE(held.value().is_at(partial, 0));
    EXPECT_FALSE(held.value().is_at(dir.path() / "a"));
}

TEST(LockedFile, AFileThatCannotBeOpenedGivesItsErrno) {
    TempDir dir;
    fs::create_directories(dir.path() / "folder.partial");
    auto taken = LockedFile::take(dir.path() / "folder.partial");
    ASSERT_FALSE(taken.ok());
    EXPECT_FALSE(taken.error().busy);
    EXPECT_EQ(taken.error().file.errnum, EISDIR);
}

// A file at the name that is not a regular file (a named pipe, with or without a reader, or a
// socket) is refused at once, saying what it is, and stays as it was: opening a pipe for writing
// would wait for a reader for good.
enum class Special { PipeWithoutReader, PipeWithReader, Socket };

struct SpecialFile {
    const char* name;
    Special kind;
    const char* what;  // the refusal's word for it
};

class ASpecialFileAtTheName : public ::testing::TestWithParam<SpecialFile> {};

TEST_P(ASpecialFileAtTheName, IsRefusedAtOnceSayingWhatItIs) {
    const SpecialFile& c = GetParam();
    TempDir dir;
    const fs::path partial = dir.path() / "z.MPQ.partial";
    UniqueFd reader, socket;
    if (c.kind == Special::Socket) {
        socket = test::bind_socket_at(partial);
        ASSERT_TRUE(socket);
    } else {
        ASSERT_EQ(::mkfifo(partial.c_str(), 0644), 0);
        if (c.kind == Special::PipeWithReader) reader = UniqueFd(::open(partial.c_str(), O_RDONLY | O_NONBLOCK));
    }

    // In a child process with a watchdog: an open that waits fails the test instead of hanging it.
    const std::string answer = test::run_in_child(
        [&]() -> std::string {
            auto taken = LockedFile::take(partial);
            if (taken.ok()) return "taken";
            const LockRefusal& why = taken.error();
            if (why.file.kind) return why.file.kind;
            return why.busy ? "busy" : "errno " + std::to_string(why.file.errnum);
        },
        std::chrono::milliseconds(1000));

    EXPECT_EQ(answer, c.what);
    const auto left = fs::symlink_status(partial).type();
    EXPECT_EQ(left, c.kind == Special::Socket ? fs::file_type::socket : fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ASpecialFileAtTheName,
                         ::testing::Values(SpecialFile{"PipeWithoutReader", Special::PipeWithoutReader, "a named pipe"},
                                           SpecialFile{"PipeWithReader", Special::PipeWithReader, "a named pipe"},
                                           SpecialFile{"Socket", Special::Socket, "a socket"}),
                         test::RowName());

}  // namespace
}  // namespace brisvale
