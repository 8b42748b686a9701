#include "commands/client_install/client_install_commands.h"

#include "commands/client_install/client_install.h"
#include "commands/client_install/client_present.h"
#include "commands/client_install/hd_toggle.h"

namespace brisvale::client_install {

CommandReply client_install_command(const CommandArgs& args, AppHandle& app) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto zip_url = args.text("zipUrl");
    if (!zip_url) return Err(zip_url.error());
    auto expected = args.optional_text("expectedSha256");
    if (!expected) return Err(expected.error());

    auto done = client_install_body(app, *install_dir, *zip_url, *expected);
    if (!done) return Err(done.error().message());
    return Json(nullptr);
}

CommandReply client_present_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    return Json(client_present(*install_dir));
}

CommandReply wod_hd_status_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    return Json(wod_hd_status_text(hd_patch_status(*install_dir)));
}

CommandReply wod_hd_set_enabled_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto enabled = args.boolean("enabled");
    if (!enabled) return Err(enabled.error());
    auto status = wod_hd_set_enabled(*install_dir, *enabled);
    if (!status) return Err(status.error().message());
    return Json(wod_hd_status_text(*status));
}

}  // namespace brisvale::client_install
