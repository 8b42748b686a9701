#pragma once
// Writes a set of archive file entries with several threads at once. Each thread reads the
// archive through a reader of its own and takes the largest entry left, so that the big files,
// which decide how long the whole takes, start first.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/client_install/client_install_error.h"
#include "commands/client_install/extract_progress.h"
#include "lib/zip/zip_reader.h"

namespace brisvale::client_install {

// One file entry, its name checked and its folder made.
struct FileJob {
    std::size_t index = 0;  // position in the central directory
    std::string relative;   // safe relative name, forward slashes
    std::filesystem::path target;
    std::uint64_t size = 0;  // declared uncompressed size
};

// Writes every job with up to `workers` threads (the calling thread is one of them and uses
// `reader`). The cancel flag is read before each entry and each 64 KiB block by every thread.
// Answers nothing when all were written; "operation cancelled by user" once any thread saw the
// flag; otherwise the failure of the job earliest in the archive. After a failure, jobs later in
// the archive are stopped or not started and earlier ones are finished, so that, as with one
// thread, everything before the failing entry is written.
std::optional<ClientInstallError> write_file_entries(const std::filesystem::path& archive, const zip::ZipReader& reader,
                                                     std::vector<FileJob> jobs, SharedProgress& progress,
                                                     unsigned workers);

}  // namespace brisvale::client_install
