#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/launch/launch_commands.h"
#include "commands/launch/launch_game.h"
#include "support/fake_wine.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brisvale::launch {
namespace {

namespace fs = std::filesystem;
using test::RecordingApp;

using test::read_wine_record;
using test::WineRecord;

// Members are initialized in the order declared, so dir_ has to stay first: record_ is built from
// its path, and the environment setting in turn from record_.
class LaunchGame : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = dir_.path() / "Game";
        fs::create_directories(install_);
        dir_.write("Game/Wow.exe", "MZ");
        // The canonical form resolves symbolic links in the temporary path. The game's working
        // directory and executable path are compared with root_, not install_, so the folder has
        // to exist before this line.
        root_ = fs::canonical(install_);
    }

    TempDir dir_;
    fs::path install_, root_;
    const fs::path record_ = dir_.path() / "wine-record.txt";
    const std::string wine_ = test::fake_wine().string();
    // Unless a test says otherwise the fake Wine records into record_, runs for 1.2 seconds and
    // exits with 0.
    ScopedEnv wine_record_{"FAKE_WINE_LOG", record_.string()};
    // Long enough for a test to see that the launch has returned while the game is still running.
    // Tests that do not need this set 0 to finish quickly.
    ScopedEnv wine_seconds_{"FAKE_WINE_SECONDS", "1.2"};
    ScopedEnv wine_exit_{"FAKE_WINE_EXIT", "0"};
};

TEST_F(LaunchGame, AnswersAtStartThenReportsTheEndWithItsUptime) {
    ScopedEnv wine("WINE", wine_);
    // A descriptor the launcher holds open without close-on-exec must not reach the game.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // A descriptor made by dup2 does not have close-on-exec set, so a plain fork and exec would
    // pass it on. The fixed number 77 makes it easy to find in the record.
    ASSERT_EQ(::dup2(leaked, 77), 77);
    auto app = std::make_shared<RecordingApp>();

    // Arguments that would break if they were joined into one command line: a blank inside, an
    // empty string, a quote and a backslash.
    std::vector<std::string> args = {"-console", "two words", "", "quote\"back\\slash"};
    // The trailing slash must not show up in the paths the game receives; the checks on cwd and
    // arguments below compare with the resolved folder.
    auto started = launch_game(install_.string() + "/", args, app);
    ASSERT_TRUE(started.ok()) << started.error().message();
    EXPECT_EQ(app->count(), 0u) << "the answer comes while the game still runs";

    // The index counts from zero, so this waits for the first event. Reading the record has to
    // wait for it as well, since the fake may still be writing before then.
    auto event = app->wait_for(0);
    ::close(77);
    ::close(leaked);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->name, "game:closed");
    // The fake runs 1.2 seconds: at least one whole second, however slow the machine.
    EXPECT_EQ(event->payload["ok"], Json(true));
    EXPECT_GE(event->payload["uptimeSecs"].get<std::uint64_t>(), 1u);
    EXPECT_LT(event->payload["uptimeSecs"].get<std::uint64_t>(), 30u);
    EXPECT_EQ(event->payload.begin().key(), "ok") << "ok comes first";

    WineRecord record = read_wine_record(record_);
    EXPECT_EQ(record.cwd, root_.string());
    // Wine gets the full path of the executable as its first argument, followed by the caller's
    // arguments in their order.
    std::vector<std::string> want = {(root_ / "Wow.exe").string()};
    want.insert(want.end(), args.begin(), args.end());
    EXPECT_EQ(record.args, want);
    ASSERT_FALSE(record.fds.empty());
    for (int fd : record.fds) EXPECT_NE(fd, 77) << "inherited descriptor leaked into the game";
    EXPECT_LE(record.fds.size(), 5u) << "only the standard streams and the runner's own descriptors";
}

// `ok` is true even though the fake exits with 1, so it must not be read as the game having ended
// without an error.
TEST_F(LaunchGame, NonZeroExitStillReportsOk) {
    ScopedEnv wine("WINE", wine_);
    ScopedEnv quick("FAKE_WINE_SECONDS", "0");
    ScopedEnv failing("FAKE_WINE_EXIT", "1");
    auto app = std::make_shared<RecordingApp>();
    ASSERT_TRUE(launch_game(install_.string(), {}, app).ok());
    auto event = app->wait_for(0);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->payload["ok"], Json(true)) << "the exit code itself is not judged";
    EXPECT_EQ(read_wine_record(record_).args, std::vector<std::string>{(root_ / "Wow.exe").string()});
}

TEST_F(LaunchGame, TwoLaunchesGiveTwoEvents) {
    ScopedEnv wine("WINE", wine_);
    ScopedEnv quick("FAKE_WINE_SECONDS", "0");
    auto app = std::make_shared<RecordingApp>();
    ASSERT_TRUE(launch_game(install_.string(), {}, app).ok());
    ASSERT_TRUE(launch_game(install_.string(), {}, app).ok());
    // Index 1 is the second event, so this passes only if both launches report their end.
    ASSERT_TRUE(app->wait_for(1).has_value());
}

// WINE points to a working runner, so a launch would succeed if the check on Wow.exe were absent.
// That gives the final check, that no record file exists, its meaning.
TEST_F(LaunchGame, MissingOrFolderExeIsReported) {
    ScopedEnv wine("WINE", wine_);
    auto app = std::make_shared<RecordingApp>();
    const std::string text = "Wow.exe not found in install folder \u2014 is this the right directory?";

    fs::remove(install_ / "Wow.exe");
    auto missing = launch_game(install_.string(), {}, app);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), text);

    // The file has to be removed first, as a folder cannot be created under a name already in use.
    // A folder called Wow.exe gives the same text as a missing file.
    fs::create_directory(install_ / "Wow.exe");
    auto folder = launch_game(install_.string(), {}, app);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message(), text);
    EXPECT_FALSE(fs::exists(record_)) << "nothing was started";
}

// The path is shown as the caller wrote it, since there is no resolved form to show. For an empty
// path nothing stands between the two colons.
TEST_F(LaunchGame, InstallFolderThatDoesNotResolve) {
    auto app = std::make_shared<RecordingApp>();
    std::string missing = (dir_.path() / "nowhere").string();
    auto r = launch_game(missing, {}, app);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "install folder not found: " + missing + ": No such file or directory (os error 2)");

    auto empty = launch_game("", {}, app);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message(), "install folder not found: : No such file or directory (os error 2)");
}

// The message names the game's path and not the runner's, so the system error is the part that
// differs between the cases.
TEST_F(LaunchGame, RunnerThatCannotStart) {
    auto app = std::make_shared<RecordingApp>();
    std::string exe = (root_ / "Wow.exe").string();
    struct Case {
        std::string wine;
        std::string os_error;
    };
    auto not_executable = dir_.write("not-executable", "#!/bin/sh\nexit 0\n");
    // Without the execute bit the file exists but cannot be run, which gives error 13 instead of
    // error 2.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<Case> cases = {
        {(dir_.path() / "no-such-wine").string(), "No such file or directory (os error 2)"},
        {not_executable.string(), "Permission denied (os error 13)"},
        {"wine-not-on-the-path", "No such file or directory (os error 2)"},
    };
    // The folder does not exist, so the bare name in the last case cannot be found, whatever is
    // installed on the machine.
    ScopedEnv path("PATH", (dir_.path() / "empty-bin").string());
    for (const auto& c : cases) {
        ScopedEnv wine("WINE", c.wine);
        auto r = launch_game(install_.string(), {"-x"}, app);
        ASSERT_FALSE(r.ok()) << c.wine;
        EXPECT_EQ(r.error().message(), "couldn't start Wow.exe: " + exe + ": " + c.os_error) << c.wine;
    }
    // A launch that fails is reported by its return value alone; no closing event follows.
    EXPECT_EQ(app->count(), 0u);
}

TEST_F(LaunchGame, WineFromThePathWhenTheVariableIsUnset) {
    fs::create_directories(dir_.path() / "bin");
    fs::copy_file(wine_, dir_.path() / "bin" / "wine");
    ScopedEnv no_wine("WINE", nullptr);
    // The folder with the copied fake comes first, so it is found ahead of a real wine in the
    // system folders.
    ScopedEnv path("PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin");
    auto app = std::make_shared<RecordingApp>();
    ASSERT_TRUE(launch_game(install_.string(), {"-windowed"}, app).ok());
    ASSERT_TRUE(app->wait_for(0).has_value());
    EXPECT_EQ(read_wine_record(record_).args, (std::vector<std::string>{(root_ / "Wow.exe").string(), "-windowed"}));
}

// The first two calls each hold two faults, which shows the order of the checks. A missing
// installDir is reported before the wrong type in args, and a wrong type in args before the folder
// /x is looked up. Only the third call gets as far as the launch itself.
TEST(LaunchGameCommand, TakesItsArgumentsInOrder) {
    auto app = std::make_shared<RecordingApp>();
    auto call = [&](const char* payload) {
        return launch_game_command(CommandArgs("launch_game", CommandPayload::json(Json::parse(payload))), *app);
    };
    auto no_dir = call(R"({"args":[1]})");
    ASSERT_FALSE(no_dir.ok());
    EXPECT_EQ(
        no_dir.error(),
        "invalid args `installDir` for command `launch_game`: command launch_game missing required key installDir");
    auto bad_args = call(R"({"installDir":"/x","args":["a",5]})");
    ASSERT_FALSE(bad_args.ok());
    EXPECT_EQ(bad_args.error(),
              "invalid args `args` for command `launch_game`: invalid type: integer `5`, expected a string");
    auto missing = call(R"({"installDir":"/no/such/brisvale/dir","args":[]})");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "install folder not found: /no/such/brisvale/dir: No such file or directory (os error 2)");
}

// The payload is compared as text because the order of its keys matters. Uptime is cut to whole
// seconds, not rounded: 120700 ms gives 120 and 900 ms gives 0. An end before the start gives 0,
// as a negative count would wrap to a huge unsigned number.
TEST(GameClosed, PayloadAndUptime) {
    EXPECT_EQ(game_closed_payload(true, 120).dump(), R"({"ok":true,"uptimeSecs":120})");
    EXPECT_EQ(game_closed_payload(false, 0).dump(), R"({"ok":false,"uptimeSecs":0})");
    using std::chrono::milliseconds;
    GameClock::time_point start{};
    struct Case {
        milliseconds elapsed;
        std::uint64_t secs;
    };
    for (auto c : {Case{milliseconds(120700), 120}, Case{milliseconds(900), 0}, Case{milliseconds(1000), 1},
                   Case{milliseconds(-5000), 0}}) {
        EXPECT_EQ(whole_seconds_between(start, start + c.elapsed), c.secs) << c.elapsed.count();
    }
}

// Quotes and backslashes are escaped, so the bounds of each argument stay visible even when it
// contains blanks or quotes.
TEST(GameClosed, ArgumentListNotation) {
    EXPECT_EQ(list_notation({}), "[]");
    EXPECT_EQ(list_notation({"-console", "a b", "q\"b\\"}), R"(["-console", "a b", "q\"b\\"])");
}

}  // namespace
}  // namespace brisvale::launch
