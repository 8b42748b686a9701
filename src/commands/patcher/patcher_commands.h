#pragma once
// The patcher's commands (rows in src/app/command_table.cpp). All three run as tasks, off the
// window thread, and answer with the text of a PatchError on failure. `patcher_cancel`, which
// only sets patcher_cancel_flag(), is in patcher_cancel.h.
#include "lib/bridge/command_spec.h"

namespace brisvale::patcher {

// patcher_check {installDir: text, manifestUrl: text, selectedLocale: optional text}
// -> {"files_to_download", "files_to_replace", "files_to_skip", "files_to_delete", "bytes_total",
//     "manifest_version"}. Creates the install folder; changes no client file; sends no event.
CommandReply patcher_check_command(const CommandArgs& args, AppHandle& app);

// patcher_run {installDir, manifestUrl, selectedLocale} -> null. Sends `patcher:progress`. While
// another writing operation holds the install folder (by any spelling of its path), or a folder
// inside or around it, answers at once and changes nothing: "a patch operation is already running
// for this install folder", "a client install is already running for this install folder" or "an
// HD switch is already running for this install folder", by what holds it. A file whose partial
// download another run writes (in this process or another) fails with "download failed for
// {path}: another download is writing {partial file}".
CommandReply patcher_run_command(const CommandArgs& args, AppHandle& app);

// patcher_repair: as patcher_run, but every present file of the right size is hashed again.
CommandReply patcher_repair_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::patcher
