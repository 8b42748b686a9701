#pragma once
// Starting the game client and waiting for it. Wow.exe is a Windows program: on Linux it runs
// through Wine, the program named by the environment variable WINE when set, else `wine` found on
// the PATH. The runner gets the full path of the executable, then the arguments in order, runs in
// the given working folder, and inherits the launcher's environment and standard streams but no
// other descriptor.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.h"

namespace brisvale {

// A started child process that nobody has waited for yet.
struct ChildProcess {
    pid_t pid = -1;
};

// Starts `exe` with `args` in `cwd`. Answers once the process exists and has replaced itself with
// the runner; on failure the operating system's text of why ("No such file or directory (os error
// 2)" when no runner can be found or executed).
Result<ChildProcess, std::string> start_windows_program(const std::filesystem::path& exe,
                                                        const std::vector<std::string>& args,
                                                        const std::filesystem::path& cwd);

// Blocks until the child ends. True when it ended and its status could be read (whatever the exit
// code or signal); false when the wait itself failed.
bool wait_for_child(ChildProcess child);

}  // namespace brisvale
