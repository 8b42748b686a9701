#pragma once
// The base-client commands of the bridge.
//
// client_install (task): installDir text, zipUrl text, expectedSha256 optional text -> null, or
//   the ClientInstallError text ("install root does not exist: {}", "install path is unsafe: {}",
//   "download failed: {}", "hash mismatch — server may be corrupt or zip URL is wrong",
//   "zip is malformed: {}", "filesystem error: {}", "operation cancelled by user", or a refusal
//   of the folder guard, below). Sends `client:progress`.
// client_present (immediate, window thread): installDir text -> true or false; never fails.
// wod_hd_status (immediate): installDir text -> "enabled", "disabled" or "missing"; never fails.
//   When it cannot hold the folder (another operation writes it, or the guard refuses it for
//   another reason) it moves nothing and answers from the disk.
// wod_hd_set_enabled (immediate): installDir text, enabled boolean -> the status after the switch,
//   or "install folder not found or inaccessible", "io: {}", "json: {}", or a refusal of the
//   folder guard.
// The install, a patch run or repair and the HD switch hold their install folder (any spelling,
// and the folders inside and around it) while they work: a second one is refused at once with
// already_running_text of the holder ("a patch operation …", "a client install …", "an HD
// switch … is already running for this install folder"), "this install folder is busy with
// another operation" for a holder that names no kind, or "cannot use the lock folder {folder}:
// {system text}" when the guard's own folder cannot be used (claim_refusal_text).
// Only argument errors come before the handlers run, with the bridge's argument-error texts.
#include "lib/bridge/command_spec.h"

namespace brisvale::client_install {

CommandReply client_install_command(const CommandArgs& args, AppHandle& app);
CommandReply client_present_command(const CommandArgs& args, AppHandle& app);
CommandReply wod_hd_status_command(const CommandArgs& args, AppHandle& app);
CommandReply wod_hd_set_enabled_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::client_install
