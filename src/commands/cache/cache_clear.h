#pragma once
// Emptying the client's Cache and WDB folders (at the top of the install folder).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/cache/cache_error.h"
#include "lib/bridge/command_spec.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::cache {

struct CacheClearResult {
    std::uint64_t bytes_freed = 0;
    std::uint32_t files_removed = 0;
    std::vector<std::string> dirs_cleared;  // "Cache", "WDB": the folders that existed

    // {"bytesFreed":…,"filesRemoved":…,"dirsCleared":[…]}
    Json to_json() const;
};

// Removes everything inside Cache and WDB, keeping the two folders. Files and links count with
// the size the listing reports; inside sub-folders only regular files count. Links are removed,
// never followed. A missing folder is skipped; one that cannot be listed counts as empty. The
// first failed removal ends the call; what was removed before stays removed.
Result<CacheClearResult, CacheError> cache_clear(std::string_view install_dir);

// cache_clear {installDir: text} -> {bytesFreed, filesRemoved, dirsCleared}. Errors: "install
// folder not found: {}", "unsafe path: {}", "i/o error while clearing cache: {}". Runs as a task.
CommandReply cache_clear_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::cache
