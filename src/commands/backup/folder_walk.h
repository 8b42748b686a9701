#pragma once
// A walk over a folder tree in the install folder, for the backup and the restore of WTF.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    // Whether what the launcher's user may not open, list or look into (EACCES, EPERM) is left out
    // rather than failing the walk: for a walk that does what it can, never for one that must see
    // everything.
    virtual bool leaves_out_what_is_closed() const { return false; }
};

// The failure to look at, open or list `shown` in a walk, for the errno `err`: nothing when it is
// to be left out because what the walk listed is no longer there to take (gone, no folder any
// more, a link now), else an i/o error naming it and why (no permission, no descriptor or no
// memory left, a disk that fails).
std::optional<BackupError> walk_failure(int err, const std::filesystem::path& shown);

// Each entry a walk met, in walk order: how deep below the top it lies (1: in the top folder), its
// name and its status then (a link not followed).
struct MetEntry {
    std::size_t depth = 0;
    std::string name;
    struct stat st {};
};

// Walks the contents of the folder open on `top`, named `top_path`, depth first: each folder
// before its contents, the entries of one folder in the order the file system lists them. Folders
// are opened from the folder that listed them, a link never followed, so what is met is what lies
// under `top`, whatever is moved or linked in meanwhile. The walk keeps its own stack of folders,
// one open descriptor per level of depth and no frame of the thread's stack, so no depth
// overflows it. What cannot be looked at, opened or listed is left out or fails the walk as
// walk_failure says (`install_folder` gives the texts their full paths), unless the visitor
// leaves out what is closed to it; the first failure of the visitor ends it. With `met`, every
// entry handed to the visitor is kept there as well.
Status<BackupError> walk_folder(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                                WalkVisitor& visitor, std::vector<MetEntry>* met = nullptr);

// A second pass over what a walk of the same folder met (`met`, kept by walk_folder), in the same
// order, for `visitor`: nothing is listed or looked at again, so a second pass costs only what
// its visitor does. Each folder is opened again from the one it was listed in, a link never
// followed; one that cannot be opened any more is left out with all it held, or fails the pass,
// as walk_failure says. What was added since the walk is not met; what has gone is the visitor's
// to find.
Status<BackupError> walk_again(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                               const std::vector<MetEntry>& met, WalkVisitor& visitor);

}  // namespace brisvale::backup
