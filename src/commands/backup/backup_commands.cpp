/*
 * Both commands take two text arguments by key, return the error of take before any file is
 * touched, and otherwise turn the outcome of the backup or restore into the reply.
 */
#include "commands/backup/backup_commands.h"

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "lib/bridge/take.h"
#include "lib/bridge/to_reply.h"

namespace brisvale::backup {

CommandReply backup_wtf_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), text("outPath"));
    if (!taken) return Err(std::move(taken).error());
    // The two names refer into taken, which must therefore outlive the call below.
    auto& [install_dir, out_path] = *taken;
    return to_reply(write_wtf_zip(install_dir, out_path));
}

CommandReply restore_wtf_command(const CommandArgs& args, AppHandle&) {
    auto taken = take(args, text("installDir"), text("zipPath"));
    if (!taken) return Err(std::move(taken).error());
    auto& [install_dir, zip_path] = *taken;
    return to_reply(restore_wtf(install_dir, zip_path));
}

}  // namespace brisvale::backup
