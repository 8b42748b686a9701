#include "commands/launch/launch_commands.h"

#include "commands/launch/launch_game.h"

namespace brisvale {

CommandReply launch_game_command(const CommandArgs& args, AppHandle& app) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto game_args = args.text_list("args");
    if (!game_args) return Err(game_args.error());

    // The waiting thread outlives this call and keeps its own copy of the handle. A handle that
    // no shared_ptr owns is the host's own and lives as long as the process.
    std::shared_ptr<AppHandle> handle = app.weak_from_this().lock();
    if (!handle) handle = std::shared_ptr<AppHandle>(std::shared_ptr<AppHandle>(), &app);

    auto launched = launch_game(install_dir.value(), game_args.value(), std::move(handle));
    if (!launched) return Err(launched.error().message());
    return Json(nullptr);
}

}  // namespace brisvale
