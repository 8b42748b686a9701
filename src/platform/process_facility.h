#pragma once
#include <string>
#include <vector>

namespace brisvale::platform {

class FacilityRegistry;

// "process.relaunch" {} -> never answers: the launcher starts itself again, replacing this
// process with the same executable and arguments. "process.exit" {code?} -> ends the process with
// that status (0 by default).
void register_process_facility(FacilityRegistry& registry);

// The arguments this process was started with, argv[0] included (from /proc/self/cmdline).
std::vector<std::string> process_arguments();

}  // namespace brisvale::platform
