#include "commands/realmlist/realmlist_commands.h"

#include "commands/realmlist/config_wtf.h"
#include "commands/realmlist/realmlist.h"

namespace brisvale {

CommandReply realmlist_read_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto info = realmlist_read(install_dir.value());
    if (!info) return Err(info.error().message());
    return info.value().to_json();
}

CommandReply realmlist_write_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto server = args.text("server");
    if (!server) return Err(server.error());
    auto info = realmlist_write(install_dir.value(), server.value());
    if (!info) return Err(info.error().message());
    return info.value().to_json();
}

CommandReply config_wtf_set_locale_command(const CommandArgs& args, AppHandle&) {
    auto install_dir = args.text("installDir");
    if (!install_dir) return Err(install_dir.error());
    auto locale = args.text("locale");
    if (!locale) return Err(locale.error());
    auto written = config_wtf_set_locale(install_dir.value(), locale.value());
    if (!written) return Err(written.error().message());
    return Json(written.value());
}

}  // namespace brisvale
