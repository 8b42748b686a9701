#pragma once
// patcher_run and patcher_repair: check, then download and replace three files at a time, then
// delete what the manifest retires, with `patcher:progress` every 100 ms and once at the end.
#include <string>

#include "commands/patcher/patch_check.h"
#include "commands/patcher/patch_error.h"
#include "commands/patcher/patch_progress.h"
#include "lib/bridge/app_handle.h"
#include "lib/result.h"

namespace brisvale::patcher {

// Downloads that run at once.
inline constexpr unsigned kDownloadLanes = 3;

// patch_core: the whole run. Resolves the install folder once, then holds it for the whole run
// (InstallFolderGuard): while it does, a run or repair, a client install or an HD switch on the
// same folder, or on one inside or around it, in this launcher or another, is refused at once; a
// folder that another of them holds answers AlreadyRunning with the holder's words (a momentary
// HD switch or status is waited for instead; a holder that names no kind is "busy"), and a folder
// of locks that cannot be used answers LockFolderUnusable, naming it. Only then clears the
// patcher cancel flag. Errors up
// to and including the plan end the run before
// any event; later ones set the final phase ("cancelled" or "error") before the ticker's last
// event. Once one download fails the others are stopped and waited for, so nothing writes into
// the folder after the answer; the earliest failure in plan order is the answer.
Status<PatchError> patch_core(const std::string& install_dir, const std::string& manifest_url,
                              const std::string& selected_locale, bool repair, ProgressEmitter emitter,
                              const PatcherOptions& options = {});

// run_patch: patch_core with progress sent to every webview of `app`.
Status<PatchError> run_patch(AppHandle& app, const std::string& install_dir, const std::string& manifest_url,
                             const std::string& selected_locale, bool repair, const PatcherOptions& options = {});

}  // namespace brisvale::patcher
