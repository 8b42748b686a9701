#pragma once
// Writing the WTF entries of a backup archive back into the install folder.
#include <cstdint>
#include <string_view>

#include "commands/backup/backup_error.h"
#include "lib/result.h"

namespace brisvale {

// Writes every entry named "WTF" or "WTF/…" (backslashes read as slashes) into the install
// folder and answers how many files it wrote; other entries and names that are unsafe or lead out
// of WTF are skipped. Each file is written under a temporary name and renamed into place only once
// its entry has been read whole and its checksum matched, so a damaged entry never replaces a good
// file. The first failure ends the restore; files written before it stay.
Result<std::uint32_t, BackupError> restore_wtf(std::string_view install_dir, std::string_view zip_path);

}  // namespace brisvale
