#pragma once
// Packing the client's WTF settings folder into a ZIP archive.
#include <cstdint>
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
// dated 1980-01-01 00:00:00. The archive is written beside `out_path` under a temporary name and
// renamed over it only when complete, so a failed backup leaves an earlier archive as it was; an
// `out_path` inside WTF is not packed into itself.
Result<BackupResult, BackupError> write_wtf_zip(std::string_view install_dir, std::string_view out_path);

}  // namespace brisvale::backup
