#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/launch/launch_game.h"
#include "support/fake_wine.h"
#include "support/log_capture.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brisvale::launch {
namespace {

namespace fs = std::filesystem;
using testing_log::LogFolder;

TEST(LaunchLog, SpawnAndExitLinesCarryTheirFields) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    dir.write("Wow.exe", "MZ");
    // WINE decides which program is started: once it points to a missing path below, the launch
    // fails although Wow.exe is still there.
    ScopedEnv wine("WINE", test::fake_wine().string());
    // The log shows resolved paths, so the expected text must be built from the canonical folder
    // in case the temporary one is reached through a link.
    auto root = fs::canonical(dir.path());
    std::string exe = (root / "Wow.exe").string();

    auto app = std::make_shared<test::SilentApp>();
    ASSERT_TRUE(launch_game(dir.path().string(), {"-console", "two words"}, app).ok());
    auto spawning = logs.lines_containing(exe);
    ASSERT_EQ(spawning.size(), 1u);
    EXPECT_EQ(spawning[0], " INFO brisvale_launcher_lib::commands::launch: spawning Wow.exe exe=\"" + exe +
                               "\" cwd=\"" + root.string() + "\" args=[\"-console\", \"two words\"]");
    // The pid differs from run to run, so only the text before it is matched.
    EXPECT_FALSE(logs.lines_containing("commands::launch: Wow.exe spawned pid=").empty());

    // Declared after `wine`, so it is destroyed first and the two overrides of one variable unwind
    // in reverse order.
    ScopedEnv missing_wine("WINE", (dir.path() / "missing-wine").string());
    ASSERT_FALSE(launch_game(dir.path().string(), {}, app).ok());
    auto failed = logs.lines_containing("Wow.exe spawn failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0],
              "ERROR brisvale_launcher_lib::commands::launch: Wow.exe spawn failed error=No such file or directory (os "
              "error 2)");
}

// However the folder is written (trailing separators, `.` and `..`, a link to it), the game runs in
// the resolved folder and the spawning line shows that one form.
TEST(LaunchLog, EverySpellingOfTheFolderLogsTheCanonicalOne) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    dir.write("Game/Wow.exe", "MZ");
    fs::create_directory_symlink(dir.path() / "Game", dir.path() / "GameLink");
    ScopedEnv wine("WINE", test::fake_wine().string());
    auto root = fs::canonical(dir.path() / "Game");
    const std::string game = (dir.path() / "Game").string();
    const std::string spellings[] = {game + "/", game + "//", dir.path().string() + "/./Game",
                                     dir.path().string() + "/Game/../Game", (dir.path() / "GameLink").string()};
    auto app = std::make_shared<test::SilentApp>();
    for (const auto& spelling : spellings) {
        ASSERT_TRUE(launch_game(spelling, {}, app).ok()) << spelling;
    }
    // The search text holds the canonical path, so a launch that logged its folder as spelt would
    // not be found and the count would fall below five.
    auto spawning = logs.lines_containing("spawning Wow.exe exe=\"" + (root / "Wow.exe").string());
    ASSERT_EQ(spawning.size(), std::size(spellings));
    for (const auto& line : spawning) {
        EXPECT_EQ(line, " INFO brisvale_launcher_lib::commands::launch: spawning Wow.exe exe=\"" +
                            (root / "Wow.exe").string() + "\" cwd=\"" + root.string() + "\" args=[]");
    }
}

TEST(LaunchLog, ExitLineMatchesTheEvent) {
    LogFolder& logs = LogFolder::get();
    // Process 1 is nobody's child here, so the wait fails and both the line and the event say so.
    auto app = std::make_shared<test::RecordingApp>();
    // Taking the start time right at the call keeps the uptime at 0 whole seconds, which the event
    // and the line below both expect.
    wait_for_game_exit(ChildProcess{1}, app, GameClock::now());
    auto events = app->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.dump(), R"({"ok":false,"uptimeSecs":0})");
    // With exit_ok=false in the search text, lines of games that ended well are not counted.
    auto exited = logs.lines_containing("Wow.exe exited uptime_secs=0 exit_ok=false");
    ASSERT_EQ(exited.size(), 1u);
    EXPECT_EQ(exited[0], " INFO brisvale_launcher_lib::commands::launch: Wow.exe exited uptime_secs=0 exit_ok=false");
}

}  // namespace
}  // namespace brisvale::launch
