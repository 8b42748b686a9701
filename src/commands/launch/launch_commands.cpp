#include "commands/launch/launch_commands.h"

#include "commands/launch/launch_game.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"

namespace brisvale::launch {

CommandReply launch_game_command(const CommandArgs& args, AppHandle& app) {
    auto taken = take(args, text("installDir"), text_list("args"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, game_args] = *taken;

    // The waiting thread outlives this call and keeps its own copy of the handle. A handle that
    // no shared_ptr owns is the host's own and lives as long as the process.
    std::shared_ptr<AppHandle> handle = app.weak_from_this().lock();
    if (!handle) handle = std::shared_ptr<AppHandle>(std::shared_ptr<AppHandle>(), &app);

    return to_reply(launch_game(install_dir, game_args, std::move(handle)));
}

}  // namespace brisvale::launch
