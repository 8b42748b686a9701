#pragma once
// One writer per staging file, whatever path leads to it: a folder linked from a second install
// folder, a file linked from two, an install folder inside another, another launcher. Each writer
// holds an exclusive flock on its staging file from before it changes a byte until the file is in
// place or gone; nobody waits for one. A staging file that nobody holds is left from a run that
// ended without cleaning up (a closed window, kill -9, a power loss) and may go.
#include <filesystem>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Why a staging file could not be taken: another writer holds it, or the errno of what failed.
struct StagingRefusal {
    bool busy = false;
    int errnum = 0;
};

// Opens `staging` for writing without following a link (one is removed: it would send the data
// elsewhere), creating it (0644) when missing, locks it without waiting and only then empties it.
// Only a file that `staging` still names once the lock is held is answered. A leftover that
// cannot be opened for writing (one that took a read-only target's mode) is removed first when
// nobody holds it. Where the file system has no locks, the file is answered unlocked.
Result<UniqueFd, StagingRefusal> take_staging_file(const std::filesystem::path& staging);

// Whether `path`, its links not followed, names the file open on `fd`.
bool names_open_file(const std::filesystem::path& path, int fd);

// Removes the staging file `staging` unless a writer holds it; a link there goes as well.
// Answers whether nothing is left under that name.
bool remove_unheld_staging(const std::filesystem::path& staging);

// Removes every staging file under `folder` (links to folders not followed) that no writer holds.
void remove_stale_staging(const std::filesystem::path& folder);

}  // namespace brisvale::client_install
