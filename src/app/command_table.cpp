// Every command the page can call, in one table. A row here is one of the steps of adding a
// command; "Adding a command" in the README lists them all (the UI's name list must match this
// table, which test_bridge checks).
#include "app/command_table.h"

#include <array>

#include "commands/addons/addons.h"
#include "commands/auth/auth_commands.h"
#include "commands/backup/backup_commands.h"
#include "commands/cache/cache_clear.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_install_commands.h"
#include "commands/launch/launch_commands.h"
#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_commands.h"
#include "commands/realmlist/realmlist_commands.h"

namespace brisvale {
namespace {

// Each row pairs the name the page sends with a run mode and the handler to call. The type is
// spelled out in every row because std::array deduces its element type and length from the list,
// which bare braces would not allow; a new row therefore needs no count to be updated. The two
// cancel commands are Immediate, while client_install, patcher_run and patcher_repair, the work
// they belong to, are Task. The presence check and the two wod_hd commands are Immediate as well;
// the remaining rows are Task.
constexpr std::array kCommands = {
    CommandSpec{"auth_me", RunMode::Task, auth::auth_me},
    CommandSpec{"cms_fetch", RunMode::Task, auth::cms_fetch},
    CommandSpec{"auth_login", RunMode::Task, auth::auth_login},
    CommandSpec{"auth_login_2fa", RunMode::Task, auth::auth_login_2fa},
    CommandSpec{"auth_logout", RunMode::Task, auth::auth_logout},
    CommandSpec{"auth_has_token", RunMode::Task, auth::auth_has_token},
    CommandSpec{"client_install", RunMode::Task, client_install::client_install_command},
    CommandSpec{"client_install_cancel", RunMode::Immediate, client_install::client_install_cancel_command},
    CommandSpec{"client_present", RunMode::Immediate, client_install::client_present_command},
    CommandSpec{"wod_hd_status", RunMode::Immediate, client_install::wod_hd_status_command},
    CommandSpec{"wod_hd_set_enabled", RunMode::Immediate, client_install::wod_hd_set_enabled_command},
    CommandSpec{"patcher_check", RunMode::Task, patcher::patcher_check_command},
    CommandSpec{"patcher_run", RunMode::Task, patcher::patcher_run_command},
    CommandSpec{"patcher_repair", RunMode::Task, patcher::patcher_repair_command},
    CommandSpec{"patcher_cancel", RunMode::Immediate, patcher::patcher_cancel_command},
    CommandSpec{"launch_game", RunMode::Task, launch::launch_game_command},
    CommandSpec{"realmlist_read", RunMode::Task, realmlist::realmlist_read_command},
    CommandSpec{"realmlist_write", RunMode::Task, realmlist::realmlist_write_command},
    CommandSpec{"config_wtf_set_locale", RunMode::Task, realmlist::config_wtf_set_locale_command},
    CommandSpec{"cache_clear", RunMode::Task, cache::cache_clear_command},
    CommandSpec{"addon_list_enabled", RunMode::Task, addons::addon_list_enabled_command},
    CommandSpec{"addon_set_enabled", RunMode::Task, addons::addon_set_enabled_command},
    CommandSpec{"backup_wtf", RunMode::Task, backup::backup_wtf_command},
    CommandSpec{"restore_wtf", RunMode::Task, backup::restore_wtf_command},
};

}  // namespace

// The span points at a constexpr array with static storage, so it stays valid for the whole life
// of the process and can be read from several threads without a lock. run() asks for it again on
// each command and passes it to dispatch_command with the requested name.
std::span<const CommandSpec> command_table() { return kCommands; }

}  // namespace brisvale
