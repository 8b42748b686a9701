#pragma once
#include "lib/bridge/command_spec.h"

namespace brisvale::backup {

// backup_wtf {installDir: text, outPath: text} -> {zipPath, filesZipped, bytesZipped}. Errors:
// "install dir invalid: {}", "no WTF folder found — have you run the game once?", "i/o error:
// {}", "zip error: {}", "unsafe path: {}". Runs as a task. While a restore of that WTF runs:
// "i/o error: {WTF}: a restore of WTF is running"; backups run side by side.
CommandReply backup_wtf_command(const CommandArgs& args, AppHandle& app);

// restore_wtf {installDir: text, zipPath: text} -> number of files written. Errors: "install dir
// invalid: {}", "i/o error: {}", "zip error: {}", "unsafe path: {}". Runs as a task. While another
// restore or a backup of that WTF runs: "i/o error: {WTF}: a restore or backup of WTF is running".
CommandReply restore_wtf_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::backup
