#pragma once
// Files written beside the file they will replace, so that a rename puts them in place in one step.
#include <filesystem>

#include "lib/result.h"

namespace brisvale {

// A name beside `target` of its own ("{name}.brisvale-{pid}-{stamp}-{n}"); nothing is created.
std::filesystem::path sibling_name(const std::filesystem::path& target);

// A new, empty file beside `target` under a name of its own (sibling_name), created with the
// default mode (0666 less the umask) and closed again. Gives its path or the errno of why it could
// not be made.
Result<std::filesystem::path, int> create_temp_sibling(const std::filesystem::path& target);

// Flushes a folder's entries (a rename or a new name in it) to the disk. Best effort: a failure
// changes nothing the caller could act on.
void sync_folder(const std::filesystem::path& folder);

}  // namespace brisvale
