#pragma once
// Where a write through a path lands. The player may have made a game file a symbolic link (to
// share one realm list or one Config.wtf between installs); a file written beside its target and
// renamed over it would turn the link into a plain file, so the writers replace the file the link
// leads to instead.
#include <filesystem>

#include "lib/result.h"

namespace brisvale {

// `path` itself when it is not a symbolic link (or does not exist); otherwise the resolved path
// at the end of the link chain. When the chain ends in a name that no file has yet, in a folder
// that exists, that name in the resolved folder is the answer: a writer creates the file there,
// and the link stays. A link that leads nowhere (into a missing folder, through a file, or a loop)
// answers the errno of the failed resolution (ENOENT, ENOTDIR, ELOOP).
Result<std::filesystem::path, int> file_behind_link(const std::filesystem::path& path);

}  // namespace brisvale
