#include "commands/client_install/client_install_commands.h"

#include "commands/client_install/client_install.h"
#include "commands/client_install/client_present.h"
#include "commands/client_install/hd_toggle.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"
#include "lib/install_folder_guard.h"

namespace brisvale::client_install {

CommandReply client_install_command(const CommandArgs& args, AppHandle& app) {
    auto taken = take(args, text("installDir"), text("zipUrl"), optional_text("expectedSha256"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, zip_url, expected] = *taken;
    return to_reply(client_install_body(app, install_dir, zip_url, expected));
}

CommandReply client_present_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir] = *taken;
    return Json(client_present(install_dir));
}

// The HD commands move the patch file; a patch run or a client install may be writing that very
// file. Both run on the window's thread, so they never wait for the folder, not even for another
// launcher's momentary HD switch: the switch is refused, and the status answers from the disk as
// it is, moving nothing.
CommandReply wod_hd_status_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir] = *taken;
    auto guard = InstallFolderGuard::claim(install_dir, FolderWork::HdSwitch, std::chrono::milliseconds{0});
    if (!guard && guard.error().holder) return Json(wod_hd_status_text(hd_patch_status_as_found(install_dir)));
    return Json(wod_hd_status_text(hd_patch_status(install_dir)));
}

CommandReply wod_hd_set_enabled_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), flag("enabled"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, enabled] = *taken;
    auto guard = InstallFolderGuard::claim(install_dir, FolderWork::HdSwitch, std::chrono::milliseconds{0});
    if (!guard && guard.error().holder) {
        const HdToggleError busy{HdToggleError::Kind::AlreadyRunning, already_running_text(*guard.error().holder)};
        return Err(busy.message());
    }
    // A folder that cannot be looked at is wod_hd_set_enabled's own answer to give.
    return to_reply(wod_hd_set_enabled(install_dir, enabled), wod_hd_status_text);
}

}  // namespace brisvale::client_install
