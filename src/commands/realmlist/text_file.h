#pragma once
// Whole-file reads and writes for the small text files of the game folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace brisvale::realmlist {

// The file's bytes, or the operating system's text of why not.
Result<std::string, std::string> read_file_bytes(const std::filesystem::path& path);

// The file as UTF-8 text; a file that is not valid UTF-8 fails with "stream did not contain valid
// UTF-8".
Result<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

// Creates or truncates the file and writes all of `bytes`. With `flush`, the data reaches the
// disk before this returns.
Status<std::string> write_file_bytes(const std::filesystem::path& path, std::string_view bytes, bool flush = false,
                                     int mode = 0666);

}  // namespace brisvale::realmlist
