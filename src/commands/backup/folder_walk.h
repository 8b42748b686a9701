#pragma once
// A walk over a folder tree in the install folder, for the backup and the restore of WTF.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "commands/backup/backup_error.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale::backup {

// What a walk does with what it meets. Each entry is named by its path from the install folder
// ("WTF/Account/…"), '/' between parts.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A folder, before its contents are listed.
    virtual Status<BackupError> folder(const std::string& path) = 0;
    // Anything else (a file, a link, a special file), in the folder open on `folder_fd` under
    // `name`, of status `st` (a link not followed).
    virtual Status<BackupError> other(int folder_fd, const std::string& name, const std::string& path,
                                      const struct stat& st) = 0;
};

// The failure to look at, open or list `shown` in a walk, for the errno `err`: nothing when it is
// to be left out (gone, no folder any more, a link now, no permission), else an i/o error naming
// it and why (no descriptor or no memory left, a disk that fails).
std::optional<BackupError> walk_failure(int err, const std::filesystem::path& shown);

// Walks the contents of the folder open on `top`, named `top_path`, depth first: each folder
// before its contents, the entries of one folder in the order the file system lists them. Folders
// are opened from the folder that listed them, a link never followed, so what is met is what lies
// under `top`, whatever is moved or linked in meanwhile. The walk keeps its own stack of folders,
// one open descriptor per level of depth and no frame of the thread's stack, so no depth
// overflows it. What cannot be looked at, opened or listed is left out or fails the walk as
// walk_failure says (`install_folder` gives the texts their full paths); the first failure of
// the visitor ends it.
Status<BackupError> walk_folder(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                                WalkVisitor& visitor);

}  // namespace brisvale::backup
