#pragma once
#include <string_view>

namespace brisvale {

// Writes `message` to the standard error stream and ends the process with status 101.
[[noreturn]] void fatal_exit(std::string_view message);

}  // namespace brisvale
