#pragma once
// The base-client commands of the bridge.
//
// client_install (task): installDir text, zipUrl text, expectedSha256 optional text -> null, or
//   the ClientInstallError text ("install root does not exist: {}", "install path is unsafe: {}",
//   "download failed: {}", "hash mismatch — server may be corrupt or zip URL is wrong",
//   "zip is malformed: {}", "filesystem error: {}", "operation cancelled by user"). Sends
//   `client:progress`.
// client_present (immediate, window thread): installDir text -> true or false; never fails.
// wod_hd_status (immediate): installDir text -> "enabled", "disabled" or "missing"; never fails.
// wod_hd_set_enabled (immediate): installDir text, enabled boolean -> the status after the switch,
//   or "install folder not found or inaccessible", "io: {}", "json: {}".
// Only argument errors come before the handlers run, with the bridge's argument-error texts.
#include "lib/bridge/command_spec.h"

namespace brisvale::client_install {

CommandReply client_install_command(const CommandArgs& args, AppHandle& app);
CommandReply client_present_command(const CommandArgs& args, AppHandle& app);
CommandReply wod_hd_status_command(const CommandArgs& args, AppHandle& app);
CommandReply wod_hd_set_enabled_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::client_install
