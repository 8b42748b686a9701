/*
 * Connects the launcher's commands to the realm-list and Config.wtf functions. Each handler takes
 * its named text arguments, returns at once with the error if that fails, and otherwise turns the
 * function's result into a reply; no state is kept between calls.
 */
#include "commands/realmlist/realmlist_commands.h"

#include "commands/realmlist/config_wtf.h"
#include "commands/realmlist/realmlist.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"

namespace brisvale::realmlist {

CommandReply realmlist_read_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"));
    if (!taken) return Err(std::move(taken).error());
    // The binding is a reference into taken, which therefore has to stay alive until
    // realmlist_read has returned.
    auto& [install_dir] = *taken;
    return to_reply(realmlist_read(install_dir));
}

CommandReply realmlist_write_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), text("server"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, server] = *taken;
    return to_reply(realmlist_write(install_dir, server));
}

CommandReply config_wtf_set_locale_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), text("locale"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, locale] = *taken;
    return to_reply(config_wtf_set_locale(install_dir, locale));
}

}  // namespace brisvale::realmlist
