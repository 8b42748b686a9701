/*
 * Turns bridge arguments into patcher calls and their results into replies. Run and repair share
 * one path and differ only in the flag they pass, while check takes the same arguments to
 * patch_check. Arguments that cannot be taken are answered with their own error before any patch
 * work starts.
 */
#include "commands/patcher/patcher_commands.h"

#include "commands/patcher/patch_check.h"
#include "commands/patcher/patch_run.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"

namespace brisvale::patcher {
namespace {

// The three commands take the same arguments, in this order.
auto take_patch_args(const CommandArgs& args) {
    return take(args, text("installDir"), text("manifestUrl"), optional_text("selectedLocale"));
}

CommandReply run_command(const CommandArgs& args, AppHandle& app, bool repair) {
    auto taken = take_patch_args(args);
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, manifest_url, locale] = *taken;
    // The run needs a plain string, so an absent locale becomes an empty one; patch_check is given
    // the optional itself.
    return to_reply(run_patch(app, install_dir, manifest_url, locale.value_or(std::string()), repair));
}

}  // namespace

CommandReply patcher_check_command(const CommandArgs& args, AppHandle&) {
    auto taken = take_patch_args(args);
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, manifest_url, locale] = *taken;
    return to_reply(patch_check(install_dir, manifest_url, locale));
}

CommandReply patcher_run_command(const CommandArgs& args, AppHandle& app) { return run_command(args, app, false); }

CommandReply patcher_repair_command(const CommandArgs& args, AppHandle& app) { return run_command(args, app, true); }

}  // namespace brisvale::patcher
