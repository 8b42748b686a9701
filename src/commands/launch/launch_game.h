#pragma once
// Starting Wow.exe and reporting its end to the page.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/launch/launch_error.h"
#include "lib/bridge/app_handle.h"
#include "lib/json.h"
#include "lib/result.h"
#include "platform/process_launcher.h"

namespace brisvale::launch {

using GameClock = std::chrono::steady_clock;

inline constexpr std::string_view kGameClosedEvent = "game:closed";

// Starts Wow.exe from the canonical install folder, with that folder as working folder and `args`
// in order, and returns as soon as the process exists. A thread of its own then waits for the
// game and emits "game:closed" through `app` once it ends. Nothing guards against a second launch.
// The game is not started while a restore of WTF runs, nor before a restore killed in its commit
// is put right (WtfGuard): "couldn't start Wow.exe: {why}".
Status<LaunchError> launch_game(std::string_view install_dir, const std::vector<std::string>& args,
                                std::shared_ptr<AppHandle> app);

// The body of the waiting thread: waits without time-out, logs the exit and emits "game:closed"
// once; a failed emit is ignored.
void wait_for_game_exit(ChildProcess child, std::shared_ptr<AppHandle> app, GameClock::time_point start);

// {"ok":…,"uptimeSecs":…}, keys in this order.
Json game_closed_payload(bool ok, std::uint64_t uptime_secs);

// Whole seconds from `start` to `end`, any fraction dropped; 0 when `end` lies before `start`.
std::uint64_t whole_seconds_between(GameClock::time_point start, GameClock::time_point end);

// ["a", "b c"]: each element in double quotes with quotes and backslashes escaped.
std::string list_notation(const std::vector<std::string>& items);

}  // namespace brisvale::launch
