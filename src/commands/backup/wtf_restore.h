#pragma once
// Writing the WTF entries of a backup archive back into the install folder.
#include <cstdint>
#include <string_view>

#include "commands/backup/backup_error.h"
#include "lib/result.h"

namespace brisvale::backup {

// Writes every entry named "WTF" or "WTF/…" (backslashes read as slashes) into the install
// folder and answers how many files it wrote; other entries and names that are unsafe or lead out
// of WTF are skipped. All or nothing: every entry is first read whole, its checksum matched, into
// a file beside its target; only then are all of them renamed into place together. The first
// failure ends the restore with every old file as it was, no staged file left and the folders it
// made taken away again.
Result<std::uint32_t, BackupError> restore_wtf(std::string_view install_dir, std::string_view zip_path);

}  // namespace brisvale::backup
