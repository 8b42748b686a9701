#pragma once
// The extraction half of a base-client install: every entry of the downloaded archive is written
// into the install folder while a marker file shows the extraction as unfinished.
#include <chrono>
#include <filesystem>
#include <string>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/client_progress.h"
#include "commands/client_install/free_space.h"
#include "lib/bridge/app_handle.h"
#include "lib/result.h"

namespace brisvale::client_install {

inline constexpr const char* kExtractMarkerName = ".brisvale-extract-incomplete";
inline constexpr const char* kExtractMarkerText = "extract in progress\n";

struct ExtractOptions {
    // Threads writing entries at once; 0 chooses: one per core, fewer for a small archive.
    unsigned workers = 0;
    // Least time between two "extracting" events.
    std::chrono::milliseconds progress_interval = kProgressInterval;
    // The free space of each file system written to; empty reads the real figures.
    FreeSpaceProbe free_space;
};

// Writes the marker, extracts `archive` into `install_dir`, then removes the marker and the
// archive and sends the final "done" progress. On failure the marker, the archive and the files
// written so far stay (whether a malformed archive goes is the install's choice).
Status<ClientInstallError> extract_stage(AppHandle& app, const std::string& install_dir,
                                         const std::filesystem::path& archive, const ExtractOptions& options = {});

// Extracts every entry under `install_dir` through the install-path guard, with "extracting"
// progress at most every 100 ms; refuses an archive whose content the file systems it lands on
// have no room for before anything is written. File entries are written by several threads at
// once, largest first, each beside its target and put in place once complete; entries naming the
// same file (by any spelling) take effect in archive order. Every thread polls
// client_install_cancel_flag() before each entry and each 64 KiB block. The first failure in
// archive order is the answer, every entry before it has been written, and every other file is
// as it was or complete.
Status<ClientInstallError> extract_client_zip(AppHandle& app, const std::filesystem::path& archive,
                                              const std::string& install_dir, const ExtractOptions& options = {});

}  // namespace brisvale::client_install
