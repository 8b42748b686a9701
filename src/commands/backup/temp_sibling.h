#pragma once
#include <filesystem>

#include "lib/result.h"

namespace brisvale {

// A new, empty file beside `target` under a name of its own ("{name}.brisvale-{unique}"),
// created with the default mode (0666 less the umask) and closed again. Gives its path or the
// errno of why it could not be made.
Result<std::filesystem::path, int> create_temp_sibling(const std::filesystem::path& target);

}  // namespace brisvale
