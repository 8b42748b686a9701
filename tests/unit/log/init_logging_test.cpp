// init_logging in a child process: the folder from the environment, the first line, the filter
// variable, appending across runs, and status 101 when the file cannot be opened.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "lib/log/log.h"
#include "support/temp_dir.h"

namespace brisvale::log {
namespace {

namespace fs = std::filesystem;

// The date and time digits change from run to run, so only their shape is checked, while level,
// target, message and version are fixed text. Two blanks stand before INFO because levels are
// padded to five characters. The newline belongs to the pattern, so regex_match accepts exactly
// one complete line.
const std::regex kStartLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO brisvale_launcher_lib: Brisvale launcher starting version="0\.1\.17"\n)");

// The child inherits the test runner's environment, so a folder or filter set there would
// otherwise decide the outcome. It is called inside the EXPECT_EXIT blocks, which leaves the
// parent's variables as they were.
void clear_folder_variables() {
    unsetenv("APPDATA");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    unsetenv("BRISVALE_LOG");
}

// The one log file in `folder` and its content; fails the test when there is not exactly one.
std::string only_log(const fs::path& folder) {
    std::string content;
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        EXPECT_TRUE(e.path().filename().string().starts_with("launcher.")) << e.path();
        std::ifstream in(e.path(), std::ios::binary);
        // Each file replaces the content of the one before, so the returned text means something
        // only when the count below is 1.
        content.assign(std::istreambuf_iterator<char>(in), {});
        ++count;
    }
    EXPECT_EQ(count, 1);
    return content;
}

// HOME points at a folder that does not exist, so the log can only turn up under APPDATA if that
// variable wins. _Exit runs no destructors or exit handlers, hence the wait for the writer before
// it.
TEST(InitLoggingDeathTest, WritesTheFirstLineUnderAppdata) {
    TempDir dir;
    EXPECT_EXIT(
        {
            clear_folder_variables();
            setenv("APPDATA", dir.path().c_str(), 1);
            setenv("HOME", "/nonexistent-home", 1);
            init_logging();
            debug(kPatcherTarget, "own module debug", {text("install_dir", "/g")});
            debug("other_crate", "other debug");
            wait_until_written();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    auto content = only_log(dir.path() / "Brisvale" / "logs");
    // With no newline at all, npos + 1 wraps to 0: the first line is then empty and fails the
    // match instead of throwing.
    auto first_end = content.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(content.substr(0, first_end), kStartLine)) << content;
    auto rest = content.substr(first_end);
    EXPECT_NE(rest.find(" DEBUG brisvale_launcher_lib::commands::patcher: own module debug install_dir=\"/g\"\n"),
              std::string::npos)
        << rest;
    EXPECT_EQ(rest.find("other debug"), std::string::npos) << rest;
}

TEST(InitLoggingDeathTest, NothingSetUsesTheCurrentFolderAndRunsAppend) {
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        EXPECT_EXIT(
            {
                clear_folder_variables();
                if (chdir(dir.path().c_str()) != 0) std::_Exit(3);
                init_logging();
                wait_until_written();
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    auto content = only_log(dir.path() / "Brisvale" / "logs");
    auto split = content.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(content.substr(0, split), kStartLine)) << content;
    // The second run's line must be all that follows the first; a truncated file or an extra line
    // fails here.
    EXPECT_TRUE(std::regex_match(content.substr(split), kStartLine)) << content;
}

// An empty variable differs from an unset one: the file is still created, but even the start line
// and an error are filtered out.
TEST(InitLoggingDeathTest, EmptyFilterVariableWritesNothing) {
    TempDir dir;
    EXPECT_EXIT(
        {
            clear_folder_variables();
            setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
            setenv("BRISVALE_LOG", "", 1);
            init_logging();
            error(kLibTarget, "not written");
            wait_until_written();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(only_log(dir.path() / "Brisvale" / "logs"), "");
}

TEST(InitLoggingDeathTest, UnopenableFileEndsWithStatus101) {
    TempDir dir;
    dir.write("blocker", "a file where the folder must be");
    // Creating a folder below a regular file gives ENOTDIR, number 20 on Linux. If init_logging
    // returned, the child would end with 0 and fail the status check.
    EXPECT_EXIT(
        {
            clear_folder_variables();
            setenv("APPDATA", (dir.path() / "blocker").c_str(), 1);
            init_logging();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(101), "rolling file appender failed to initialise: .*os error 20");
}

}  // namespace
}  // namespace brisvale::log
