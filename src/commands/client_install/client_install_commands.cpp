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

namespace {

// The HD switch goes ahead only with the folder held: a folder that cannot be looked at is
// "install folder not found or inaccessible", any other refusal has the guard's words.
HdToggleError hd_claim_refused(const FolderClaimRefusal& refusal) {
    using Cause = FolderClaimRefusal::Cause;
    switch (refusal.cause) {
        case Cause::FolderUnusable: return HdToggleError{HdToggleError::Kind::InstallNotFound, {}};
        case Cause::LocksUnusable:
            return HdToggleError{HdToggleError::Kind::LockFolderUnusable, claim_refusal_text(refusal)};
        case Cause::Held:
        case Cause::Busy: break;
    }
    return HdToggleError{HdToggleError::Kind::AlreadyRunning, claim_refusal_text(refusal)};
}

}  // namespace

// The HD commands move the patch file; a patch run or a client install may be writing that very
// file. Both run on the window's thread, so they never wait for the folder, not even for another
// launcher's momentary HD switch: the switch is refused, and the status answers from the disk as
// it is, moving nothing. The status does so whenever it could not hold the folder, whatever the
// reason (a holder, named or not, or a lock folder it cannot use): it must neither fail nor move
// a file that another launcher may be writing, and a read that moves nothing needs no hold.
CommandReply wod_hd_status_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir] = *taken;
    auto guard = InstallFolderGuard::claim(install_dir, FolderWork::HdSwitch, std::chrono::milliseconds{0});
    if (!guard) return Json(wod_hd_status_text(hd_patch_status_as_found(install_dir)));
    return Json(wod_hd_status_text(hd_patch_status(install_dir)));
}

CommandReply wod_hd_set_enabled_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), flag("enabled"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, enabled] = *taken;
    auto guard = InstallFolderGuard::claim(install_dir, FolderWork::HdSwitch, std::chrono::milliseconds{0});
    if (!guard) return Err(hd_claim_refused(guard.error()).message());
    return to_reply(wod_hd_set_enabled(install_dir, enabled), wod_hd_status_text);
}

}  // namespace brisvale::client_install
