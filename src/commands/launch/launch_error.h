#pragma once
#include <string>

namespace brisvale::launch {

// Why `launch_game` could not start the game; the message is what the page shows.
enum class LaunchErrorKind {
    InstallNotFound,  // carries the failure text of canonical_install_dir
    ExeMissing,       // carries nothing
    SpawnFailed,      // carries "{exe path}: {os error}"
    UnsafePath,       // carries the install-path guard's message
    WtfNotReady,      // carries why WTF could not be read: a restore runs, or a killed one's mend failed
};

struct LaunchError {
    LaunchErrorKind kind;
    std::string detail;

    std::string message() const;
};

}  // namespace brisvale::launch
