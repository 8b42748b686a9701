#pragma once
// Where a write through a path lands. The player may have made a game file a symbolic link (to
// share one realm list or one Config.wtf between installs); a file written beside its target and
// renamed over it would turn the link into a plain file, so the writers replace the file the link
// leads to instead.
#include <filesystem>

#include "lib/result.h"

namespace brisvale {

// `path` itself when it is not a symbolic link (or does not exist); otherwise the resolved path
// at the end of the link chain. A link that leads nowhere (dangling, or a loop) answers the errno
// of the failed resolution (ENOENT, ELOOP), so that the caller decides whether that is an error.
Result<std::filesystem::path, int> file_behind_link(const std::filesystem::path& path);

}  // namespace brisvale
