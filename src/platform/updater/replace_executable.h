#pragma once
// Puts a new launcher executable in place of the running one: the new bytes are written to a
// temporary file in the same folder, flushed to disk and made executable, then renamed over the
// old file in one step, so the path always names either the whole old or the whole new program.
#include <filesystem>
#include <span>

#include "lib/result.h"
#include "platform/updater/update_error.h"

namespace brisvale::updater {

// The file the running process was started from (/proc/self/exe), also after it has been
// replaced or removed since.
Result<std::filesystem::path, UpdateError> running_executable_path();

// Replaces `target` with `contents`, mode 0755 (a FileReplacement: a link at `target` stays, and
// the file it leads to is replaced). On any failure the old file is left as it was and no
// temporary file remains. The new bytes go to ".{name}.update-XXXXXX" beside it (six letters or
// digits), locked until the rename; copies of that name that earlier updates left when they were
// killed while writing are removed first, unless another update is writing one (only regular
// files: a link there is never followed, nor anything else removed).
Status<UpdateError> replace_executable(const std::filesystem::path& target, std::span<const unsigned char> contents);

}  // namespace brisvale::updater
