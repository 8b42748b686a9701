#pragma once
#include "lib/bridge/command_spec.h"

namespace brisvale::launch {

// launch_game {installDir: text, args: list of texts} -> null, answered as soon as the game
// process exists; "game:closed" {ok, uptimeSecs} follows when it ends. Errors: "install folder
// not found: {}", "Wow.exe not found in install folder — is this the right directory?",
// "couldn't start Wow.exe: {}" (also while a restore of WTF runs, or when what a killed one left
// cannot be put right), "unsafe path: {}". Runs as a task.
CommandReply launch_game_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::launch
