#pragma once
// Writing the WTF entries of a backup archive back into the install folder.
#include <cstdint>
#include <string_view>

#include "commands/backup/backup_error.h"
#include "lib/files/staged_files.h"
#include "lib/result.h"

namespace brisvale::backup {

// Writes every entry named "WTF" or "WTF/…" (backslashes read as slashes) into the install
// folder and answers how many files it wrote; other entries, names that are unsafe or lead out
// of WTF, and the launcher's own working files that older backups packed are skipped. All or nothing: every entry is first read whole, its checksum matched, into
// a file beside its target; only then are all of them renamed into place together. The first
// failure ends the restore with every old file as it was, no staged file left and the folders it
// made taken away again; its text names the archive, the entry or the path it concerns. So too when the process is killed in the middle of the swaps (a closed
// window, kill -9, a power loss): the commit's record in the install folder (wtf_commit_record)
// tells the next restore, backup or game launch there how to put every old file back, or, once
// every new file was in, to finish it. The staged files and the old files kept while they are
// swapped are locked while they exist, so that what a restore killed meanwhile left (in WTF, or
// beside a file a link there leads to) is told from a live one's: once its commit is put right,
// the next restore removes those nobody holds, as the next backup does in WTF. The restore holds
// WTF alone from start to end (WtfGuard): another restore or a backup meanwhile is refused as
// busy. `seams` are for tests of its commit.
Result<std::uint32_t, BackupError> restore_wtf(std::string_view install_dir, std::string_view zip_path,
                                               const CommitSeams& seams = {});

}  // namespace brisvale::backup
