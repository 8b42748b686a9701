#pragma once
// Where the log files live: <base>/Brisvale/logs, the base taken from APPDATA, else
// XDG_CONFIG_HOME, else HOME joined with .config, else the current folder. A variable that is set
// counts even when empty (the folder then becomes relative to the current folder).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace brisvale::log {

// Reads one environment variable: nothing when it is not set, the (possibly empty) text when set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> process_env(const char* name);

std::filesystem::path log_folder(const EnvLookup& env);

}  // namespace brisvale::log
