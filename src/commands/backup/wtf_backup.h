#pragma once
// Packing the client's WTF settings folder into a ZIP archive.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "commands/backup/backup_error.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::backup {

struct BackupResult {
    std::string zip_path;  // outPath as given
    std::uint32_t files_zipped = 0;
    std::uint64_t bytes_zipped = 0;  // sizes on disk, before compression

    // {"zipPath":…,"filesZipped":…,"bytesZipped":…}
    Json to_json() const;
};

// Packs WTF (the folder and everything in it, links neither followed nor packed) into a ZIP
// archive at `out_path`, named relative to the install folder with '/' ("WTF/", "WTF/Config.wtf"):
// folders as stored directory entries (mode 040755), files deflated at level 6 (mode 0100644), all
// dated 1980-01-01 00:00:00. Each file is opened once, as the walk reaches it (a link there not
// followed, a named pipe never waited on), and packed from that descriptor at once, so the game
// may go on writing WTF meanwhile: a file gone, or no regular file any more, by the time the walk
// opens it is left out, as is a folder gone, no folder any more or a link now. A folder or file
// that cannot be opened, listed, looked at or read for any other reason (closed to the launcher's
// user, no descriptor or no memory left, a failing disk) fails the backup, naming it, as does WTF
// itself; no depth of folders is too deep for the walk. The archive is
// written beside `out_path` under a temporary name, flushed and renamed over it only when complete
// (FileReplacement), so a failed backup leaves an earlier archive as it was and nothing of its
// own, and the archives in progress that killed backups left in that folder, under any name, are
// removed by the next one there; an `out_path` that is a link stays one, the file it leads to
// replaced; a folder there is refused before anything is packed; an `out_path` inside WTF is not
// packed into itself. The launcher's own working files in WTF (a killed restore's staged files
// and the old files its commit kept among them) are never packed, and those no writer holds any
// more are removed, a kept old file only once its target holds a file again. Backups hold WTF
// together (WtfGuard): while a restore runs, a backup is refused as busy before anything is
// written, and a restore killed in its commit is put right first, so that WTF is packed wholly as
// it was before that restore or wholly after it. A file of 4 GiB less one byte or more cannot be
// packed: a first pass over WTF looks at every size before any file is opened, and refuses it,
// naming it. Every failure names the path it concerns.
struct BackupHooks {
    // Called with each file's path once the walk has listed and looked at it, just before the
    // file is opened for its bytes: tests change the file there, as the game may while a backup
    // runs.
    std::function<void(const std::filesystem::path&)> before_open;
};

Result<BackupResult, BackupError> write_wtf_zip(std::string_view install_dir, std::string_view out_path,
                                                const BackupHooks& hooks = {});

}  // namespace brisvale::backup
