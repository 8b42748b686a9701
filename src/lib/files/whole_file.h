#pragma once
// Small files read and written whole (settings, lists, markers), opened the one safe way
// (open_regular): never waiting on what is at the name, and naming the file when they fail.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/files/open_regular.h"
#include "lib/result.h"

namespace brisvale {

// Every byte of the regular file at `path`.
Result<std::string, FileError> read_regular_file(const std::filesystem::path& path, Links links);

// Creates `path`, or empties the regular file there, and writes all of `bytes` to it. With
// `flush` they are on the disk before this answers. `mode` is for a created file.
Status<FileError> write_regular_file(const std::filesystem::path& path, std::string_view bytes, Links links,
                                     bool flush = false, mode_t mode = 0666);

}  // namespace brisvale
