#pragma once
// One writer per staging file, whatever path leads to it: a folder linked from a second install
// folder, a file linked from two, an install folder inside another, another launcher. Each writer
// holds its staging file as a LockedFile from before it changes a byte until the file is in place
// or gone; nobody waits for one. A staging file that nobody holds is left from a run that ended
// without cleaning up (a closed window, kill -9, a power loss) and may go.
#include <filesystem>

#include "lib/files/locked_file.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Takes `staging` (LockedFile::take: no link followed, created 0644 when missing, locked without
// waiting) and only then empties it. A link there, a special file (a named pipe, whose open would
// wait) or a leftover that cannot be opened for writing (one that took a read-only target's mode)
// is removed first when nobody holds it. A busy refusal: another writer holds it.
Result<LockedFile, LockRefusal> take_staging_file(const std::filesystem::path& staging);

// Removes the staging file `staging` unless a writer holds it; a link or a special file there
// goes as well. Answers whether nothing is left under that name.
bool remove_unheld_staging(const std::filesystem::path& staging);

// Removes every staging file under `folder` (links to folders not followed) that no writer holds.
void remove_stale_staging(const std::filesystem::path& folder);

}  // namespace brisvale::client_install
