#pragma once
// Writes a set of archive file entries with several threads at once. Each thread reads the
// archive through a reader of its own, of the very file the calling thread's reader reads (never
// opened again by name), and takes the largest entry left, so that the big files, which decide
// how long the whole takes, start first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/extract_progress.h"
#include "commands/client_install/old_copy_budget.h"
#include "lib/zip/zip_reader.h"

namespace brisvale::client_install {

// One file entry, its name checked and its folder made.
struct FileJob {
    std::size_t index = 0;  // position in the central directory
    std::string relative;   // safe relative name, forward slashes
    std::filesystem::path target;
    std::filesystem::path write_to;  // where its data go: the target, or the file a link target leads to
    std::uint64_t size = 0;          // declared uncompressed size
    // The old copy it keeps on the disk while it is written, and the file system that holds it
    // (as counted by SpaceNeeds).
    std::size_t file_system = 0;
    std::uint64_t kept = 0;
};

// Starts one more writing thread running `work`. Tests stand in for std::thread's constructor to
// make starting a thread fail.
using StartThread = std::function<std::thread(std::function<void()> work)>;

// Writes every job with up to `workers` threads (the calling thread is one of them and uses
// `reader`). A thread that cannot be started, for whatever reason, leaves its share to the
// others. The cancel flag is read before each entry and each 64 KiB block by every thread.
// Each file is written beside its target and put in place once complete (EntryFile), so a job
// stopped part-way leaves its target as it was. Answers nothing when all were written;
// "operation cancelled by user" once any thread saw the flag; otherwise the failure of the job
// earliest in the archive. After a failure, jobs later in the archive are stopped or not started
// and earlier ones are finished, so that, as with one thread, everything before the failing
// entry is written. No exception leaves a thread: an unexpected one fails its job. With a
// `budget`, a job that replaces a file first takes its old copy's bytes from it, so that the old
// copies alive at once stay within what the disk holds.
std::optional<ClientInstallError> write_file_entries(const zip::ZipReader& reader, std::vector<FileJob> jobs,
                                                     SharedProgress& progress, unsigned workers,
                                                     const StartThread& start_thread = {},
                                                     OldCopyBudget* budget = nullptr);

}  // namespace brisvale::client_install
