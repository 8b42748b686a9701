#pragma once
// The number of files the launcher may hold open at once.
#include <sys/resource.h>

#include "lib/result.h"

namespace brisvale {

struct OpenFileLimit {
    rlim_t before = 0;  // the soft limit the process started with
    rlim_t now = 0;     // the soft limit from here on
};

// Raises the soft limit of open files to the hard limit. A desktop session commonly starts its
// programs with a soft limit of 1,024, while a backup's walk of WTF holds one descriptor per level
// of folders; the hard limit is what the system grants this process anyway. Nothing else is
// changed; the errno of a failed call.
Result<OpenFileLimit, int> raise_open_file_limit();

}  // namespace brisvale
