#pragma once
#include <filesystem>
#include <string_view>

#include "lib/result.h"

namespace brisvale {

// Puts `bytes` at `path` in one step: they are written to a new file beside it and flushed to the
// disk, then a rename puts that file in place and the folder is flushed. Until the rename the old
// file stays whole, so a crash or a full disk never leaves it empty or cut short. The new file
// keeps the old one's permission bits (0666 less the umask when there was none). On failure the
// old file is as it was, no temporary file is left, and the errno says why. When `path` is a
// symbolic link, the file it leads to is replaced (its new file written beside it) and the link
// stays; a link to a name that no file has yet, in a folder that exists, gets that file created.
// A link that leads nowhere (into a missing folder, or a loop) fails with ENOENT or ELOOP and
// nothing is written.
Status<int> replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brisvale
