#pragma once
#include <filesystem>
#include <string>

namespace brisvale::test {

// A file's bytes as they stand; empty when it cannot be opened (a test compares them with what it
// expects, so a missing file shows there).
std::string read_file(const std::filesystem::path& path);

}  // namespace brisvale::test
