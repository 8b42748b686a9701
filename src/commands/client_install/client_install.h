#pragma once
// The base-client install as a whole: folder check, download with resume, digest check and
// extraction.
#include <optional>
#include <string>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/install_tuning.h"
#include "lib/bridge/app_handle.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Clears client_install_cancel_flag(), checks that `install_dir` is a folder, downloads
// `zip_url` into `.client-download.partial` there, compares its SHA-256 with `expected_sha256`
// ignoring letter case (no comparison when absent; a mismatch deletes the download) and extracts
// it. An archive that is no valid ZIP is deleted, so that the next call downloads it afresh,
// unless its digest was given and matched. Sends `client:progress` events through `app`.
Status<ClientInstallError> client_install_body(AppHandle& app, const std::string& install_dir,
                                               const std::string& zip_url,
                                               const std::optional<std::string>& expected_sha256,
                                               const InstallTuning& tuning = {});

}  // namespace brisvale::client_install
