#pragma once
// The extraction half of a base-client install: every entry of the downloaded archive is written
// into the install folder while a marker file shows the extraction as unfinished.
#include <chrono>
#include <filesystem>
#include <functional>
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
    // Puts what was written on the file system of `folder` on the disk, answering 0 or an errno;
    // empty: syncfs. Tests stand in for it to see when and where it runs.
    FileSystemFlush flush;
};

// Extracts `archive` into `install_dir` with the marker written before the first change to the
// folder, then removes the marker and the archive and sends the final "done" progress. A refusal
// that changed nothing (an archive that cannot be opened, too little room) writes no marker, so
// the folder counts as installed or not as before. On any other failure the marker, the archive
// and the files written so far stay (whether a malformed archive goes is the install's choice).
Status<ClientInstallError> extract_stage(AppHandle& app, const std::string& install_dir,
                                         const std::filesystem::path& archive, const ExtractOptions& options = {});

// Extracts every entry under `install_dir` through the install-path guard, with "extracting"
// progress at most every 100 ms. First removes the staging files that no writer holds under the
// install folder and beside every file it writes, then refuses, before anything is written, an
// archive that the file systems it lands on have no room for even written one file at a time.
// File entries are written by several threads at once, largest first, each beside its target and
// put in place once complete, with no more old copies of replaced files alive at once than the
// free space holds; entries naming the same file (by any spelling) take effect in archive order.
// Every thread polls client_install_cancel_flag() before each entry and each 64 KiB block. The
// first failure in archive order is the answer, every entry before it has been written, and
// every other file is as it was or complete. Success is answered once every file system written
// to has been flushed to the disk.
Status<ClientInstallError> extract_client_zip(AppHandle& app, const std::filesystem::path& archive,
                                              const std::string& install_dir, const ExtractOptions& options = {});

}  // namespace brisvale::client_install
