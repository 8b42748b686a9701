#pragma once
#include "lib/bridge/command_spec.h"

namespace brisvale::realmlist {

// realmlist_read {installDir: text} -> {locales, server, paths}: the server every locale's
// realmlist.wtf names, null when they disagree or name none. Errors: "install folder not found or
// inaccessible: {}", "no `Data/<locale>/` folder in install — is this a Cataclysm install?",
// "unsafe path: {}". Runs as a task.
CommandReply realmlist_read_command(const CommandArgs& args, AppHandle& app);

// realmlist_write {installDir: text, server: text} -> {locales, server, paths} of what it wrote.
// Errors: those of realmlist_read and "couldn't write realmlist.wtf: {}" (also for an empty
// server). Runs as a task.
CommandReply realmlist_write_command(const CommandArgs& args, AppHandle& app);

// config_wtf_set_locale {installDir: text, locale: text} -> true when WTF/Config.wtf was
// rewritten, false when it is missing or already set. Errors: "install folder not found or
// inaccessible: {}", "unsafe path: {}", "couldn't write realmlist.wtf: {}" (for Config.wtf: an
// unknown locale, an unreadable file or a failed write). Runs as a task.
CommandReply config_wtf_set_locale_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::realmlist
