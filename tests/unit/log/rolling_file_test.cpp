// Daily files by UTC date, appending, pruning by creation time, and the switch at midnight.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "lib/files/unique_fd.h"
#include "lib/log/rolling_file.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/names_in.h"
#include "support/read_file.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"

namespace brisvale::log {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

system_clock::time_point at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int micros = 0) {
    return sys_days{year{y} / m / d} + hours{hh} + minutes{mm} + seconds{ss} + microseconds{micros};
}

using test::names_in;

// Bystanders made before the log files, so that they would be the oldest if they were counted.
void make_bystanders(const TempDir& dir) {
    // Each bystander misses being a log file by one trait: the prefix, the ending, the capital
    // letter, the file type or the encoding. The folder and the link carry perfectly good log
    // names, so only a check of the type, made without following links, spares them.
    dir.write("other.log", "x");
    dir.write("launcher.log.bak", "x");
    dir.write("Launcher.2026-11-01.log", "x");
    fs::create_directory(dir.path() / "launcher.2026-11-30.log");
    fs::create_symlink(dir.path() / "other.log", dir.path() / "launcher.2026-11-29.log");
    dir.write("launcher.\xff.log", "x");  // not valid UTF-8
}

const std::set<std::string> kBystanders{"other.log",
                                        "launcher.log.bak",
                                        "Launcher.2026-11-01.log",
                                        "launcher.2026-11-30.log",
                                        "launcher.2026-11-29.log",
                                        "launcher.\xff.log"};

// Holds for days 1 to 9 only, since the leading zero is fixed text; 10 would give "2026-12-010".
std::string day_file(int day) { return "launcher.2026-12-0" + std::to_string(day) + ".log"; }

TEST(LogFileName, UtcDate) {
    // The last microsecond of a day still belongs to that day; nothing is rounded up.
    EXPECT_EQ(log_file_name(at(2026, 12, 17, 23, 59, 59, 999999)), "launcher.2026-12-17.log");
    EXPECT_EQ(log_file_name(at(2027, 1, 1, 0, 0, 0)), "launcher.2027-01-01.log");
}

// The limit of 7 includes the file about to be created, so pruning leaves 6: of nine files, days 1
// to 3 go and 4 to 9 stay. Age is judged by creation time, so the loop must write the days in
// ascending order for the lowest dates to be the oldest.
TEST(Prune, NineFilesLoseTheThreeOldestAndBystandersStay) {
    TempDir dir;
    make_bystanders(dir);
    for (int d = 1; d <= 9; ++d) dir.write(day_file(d), "line\n");
    prune_log_files(dir.path(), 7);
    auto expected = kBystanders;
    for (int d = 4; d <= 9; ++d) expected.insert(day_file(d));
    EXPECT_EQ(names_in(dir.path()), expected);
}

// Six is the largest number that loses nothing under a limit of 7, as there is still room for one
// new file.
TEST(Prune, FewerThanSevenStay) {
    TempDir dir;
    for (int d = 1; d <= 6; ++d) dir.write(day_file(d), "line\n");
    prune_log_files(dir.path(), 7);
    EXPECT_EQ(names_in(dir.path()).size(), 6u);
}

// The function returns nothing, so the test shows that it neither throws nor creates the folder it
// was asked to prune.
TEST(Prune, MissingFolderIsOnlyReported) {
    TempDir dir;
    prune_log_files(dir.path() / "absent", 7);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Nine files are cut to six and today's makes seven. The order shows in the result: creating first
// would make ten, and cutting those to six would take day 4 as well.
TEST(RollingFile, OpeningPrunesThenCreatesTodaysFile) {
    TempDir dir;
    make_bystanders(dir);
    for (int d = 1; d <= 9; ++d) dir.write(day_file(d), "line\n");
    auto file = RollingFile::open(dir.path(), at(2026, 12, 17, 10, 0, 0));
    ASSERT_TRUE(file.ok()) << file.error();
    auto expected = kBystanders;
    for (int d = 4; d <= 9; ++d) expected.insert(day_file(d));
    expected.insert("launcher.2026-12-17.log");
    EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(RollingFile, SecondOpenSameDayAppends) {
    TempDir dir;
    {
        // The inner block ends the first file's life before the second open, as if the launcher
        // had been closed and started again on the same day.
        auto first = RollingFile::open(dir.path(), at(2026, 12, 17, 1, 0, 0));
        ASSERT_TRUE(first.ok());
        (*first)->write("one\n", at(2026, 12, 17, 1, 0, 1));
    }
    auto second = RollingFile::open(dir.path(), at(2026, 12, 17, 22, 0, 0));
    ASSERT_TRUE(second.ok());
    (*second)->write("two\n", at(2026, 12, 17, 22, 0, 1));
    // The second file is still open while it is read back, so a write must have reached the file
    // by the time it returns, not when the object is destroyed.
    EXPECT_EQ(test::read_file(dir.path() / "launcher.2026-12-17.log"), "one\ntwo\n");
}

// The time passed to write decides the day, not the machine's clock, so midnight can be crossed
// without waiting. Opening finds six old files and removes none. The first write on the 18th
// prunes seven down to six and then creates the new file; the later write finds the day unchanged
// and appends.
TEST(RollingFile, FirstWriteAfterMidnightGoesToTheNewDay) {
    TempDir dir;
    for (int d = 1; d <= 6; ++d) dir.write(day_file(d), "old\n");
    auto file = RollingFile::open(dir.path(), at(2026, 12, 17, 23, 59, 0));
    ASSERT_TRUE(file.ok());
    (*file)->write("before\n", at(2026, 12, 17, 23, 59, 59, 999999));
    (*file)->write("after\n", at(2026, 12, 18, 0, 0, 0));
    (*file)->write("later\n", at(2026, 12, 18, 13, 0, 0));
    EXPECT_EQ(test::read_file(dir.path() / "launcher.2026-12-17.log"), "before\n");
    EXPECT_EQ(test::read_file(dir.path() / "launcher.2026-12-18.log"), "after\nlater\n");
    EXPECT_EQ((*file)->current_path(), dir.path() / "launcher.2026-12-18.log");
    // Six old files and the 17th made seven; the switch removed the oldest to keep seven.
    EXPECT_FALSE(fs::exists(dir.path() / day_file(1)));
    EXPECT_TRUE(fs::exists(dir.path() / day_file(2)));
    EXPECT_EQ(names_in(dir.path()).size(), 7u);
}

// The folder cannot be created because its parent is a regular file. The caller gets this as an
// error value with the system's number for ENOTDIR, not as an exception.
TEST(RollingFile, OpenFailsWhereAFileBlocksTheFolder) {
    TempDir dir;
    dir.write("blocker", "not a folder");
    auto file = RollingFile::open(dir.path() / "blocker" / "logs", at(2026, 12, 17, 0, 0, 0));
    ASSERT_FALSE(file.ok());
    EXPECT_NE(file.error().find("(os error 20)"), std::string::npos) << file.error();
}

TEST(RollingFile, CreatesAMissingFolder) {
    TempDir dir;
    auto file = RollingFile::open(dir.path() / "a" / "b", at(2026, 12, 17, 0, 0, 0));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "b" / "launcher.2026-12-17.log"));
}

// Whatever stands at today's name is never waited on: a named pipe there would hold the open, and
// the launcher's start with it, for good. It is refused at once, naming it, and left as it was. A
// link the player made there is followed, as before.
enum class AtToday { PipeWithoutReader, PipeWithReader, Socket, Folder, LinkToAFile };

// One row of the table: what is placed at today's name, and the exact text the child must send
// back.
struct TodaysName {
    const char* name;
    AtToday at;
    const char* answer;  // "{today}" stands for the name's path
};

class SomethingAtTodaysName : public ::testing::TestWithParam<TodaysName> {};

TEST_P(SomethingAtTodaysName, IsAnsweredAtOnce) {
    const TodaysName& c = GetParam();
    TempDir dir;
    const fs::path today = dir.path() / "launcher.2026-12-17.log";
    // Declared outside the switch so that both descriptors stay open until the test ends. The
    // pipe's reader has to be there during the open under test, because with a reader present an
    // open for writing would succeed rather than wait.
    UniqueFd reader, socket;
    switch (c.at) {
        case AtToday::PipeWithoutReader: ASSERT_EQ(::mkfifo(today.c_str(), 0644), 0); break;
        case AtToday::PipeWithReader:
            ASSERT_EQ(::mkfifo(today.c_str(), 0644), 0);
            // O_NONBLOCK lets the reading end open although nobody writes yet; without it the test
            // itself would hang here.
            reader = UniqueFd(::open(today.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(reader);
            break;
        case AtToday::Socket:
            socket = test::bind_socket_at(today);
            ASSERT_TRUE(socket);
            break;
        case AtToday::Folder: fs::create_directory(today); break;
        case AtToday::LinkToAFile:
            dir.write("kept.log", "earlier\n");
            fs::create_symlink(dir.path() / "kept.log", today);
            break;
    }

    // In a child with a watchdog: an open that waits fails the test instead of hanging it.
    const std::string answer = test::run_in_child(
        [&] {
            // Nothing is asserted in the child: it returns the error or "ok" as text, and the
            // parent compares that.
            auto file = RollingFile::open(dir.path(), at(2026, 12, 17, 9, 0, 0));
            if (!file) return file.error();
            (*file)->write("line\n", at(2026, 12, 17, 9, 0, 1));
            return std::string("ok");
        },
        std::chrono::milliseconds(1000));

    std::string expected = c.answer;
    // The temporary folder is known only at run time, so the path is filled in here; 7 is the
    // length of "{today}". Answers without the placeholder, such as "ok", are compared as they
    // stand.
    if (const auto p = expected.find("{today}"); p != std::string::npos) expected.replace(p, 7, today.string());
    EXPECT_EQ(answer, expected);
    if (c.at == AtToday::LinkToAFile) {
        EXPECT_EQ(test::read_file(dir.path() / "kept.log"), "earlier\nline\n");
    } else {
        // symlink_status looks at the name itself. A regular file put in place of the pipe, socket
        // or folder would match none of the three types and fail.
        const auto left = fs::symlink_status(today).type();
        EXPECT_TRUE(left == fs::file_type::fifo || left == fs::file_type::socket || left == fs::file_type::directory);
    }
}

// A pipe or socket is refused with a message naming the path and its kind, whether or not the pipe
// has a reader. The folder is answered with the system's own error, EISDIR, number 21, and the
// link alone succeeds.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SomethingAtTodaysName,
    ::testing::Values(TodaysName{"PipeWithoutReader", AtToday::PipeWithoutReader,
                                 "failed to create initial log file: {today} is a named pipe, not a regular file"},
                      TodaysName{"PipeWithReader", AtToday::PipeWithReader,
                                 "failed to create initial log file: {today} is a named pipe, not a regular file"},
                      TodaysName{"Socket", AtToday::Socket,
                                 "failed to create initial log file: {today} is a socket, not a regular file"},
                      TodaysName{"Folder", AtToday::Folder,
                                 "failed to create initial log file: Is a directory (os error 21)"},
                      TodaysName{"LinkToAFile", AtToday::LinkToAFile, "ok"}),
    test::RowName());

}  // namespace
}  // namespace brisvale::log
