#pragma once
// The extraction half of a base-client install: every entry of the downloaded archive is written
// into the install folder while a marker file shows the extraction as unfinished.
#include <filesystem>
#include <string>

#include "commands/client_install/client_install_error.h"
#include "lib/bridge/app_handle.h"
#include "lib/result.h"

namespace brisvale::client_install {

inline constexpr const char* kExtractMarkerName = ".brisvale-extract-incomplete";
inline constexpr const char* kExtractMarkerText = "extract in progress\n";

// Writes the marker, extracts `archive` into `install_dir`, then removes the marker and the
// archive and sends the final "done" progress. On failure the marker, the archive and the files
// written so far stay (whether a malformed archive goes is the install's choice).
Status<ClientInstallError> extract_stage(AppHandle& app, const std::string& install_dir,
                                         const std::filesystem::path& archive);

// Extracts every entry (central-directory order) under `install_dir` through the install-path
// guard, with "extracting" progress at most every 100 ms. Polls client_install_cancel_flag()
// before each entry and each 64 KiB block.
Status<ClientInstallError> extract_client_zip(AppHandle& app, const std::filesystem::path& archive,
                                              const std::string& install_dir);

}  // namespace brisvale::client_install
