#include "lib/log/log_folder.h"

#include <cstdlib>

namespace brisvale::log {

std::optional<std::string> process_env(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path log_folder(const EnvLookup& env) {
    std::filesystem::path base;
    if (auto appdata = env("APPDATA")) {
        base = *appdata;
    } else if (auto xdg = env("XDG_CONFIG_HOME")) {
        base = *xdg;
    } else if (auto home = env("HOME")) {
        base = std::filesystem::path(*home) / ".config";
    } else {
        base = ".";
    }
    // An empty base joins to a plain relative path: "" / "Brisvale" is "Brisvale".
    return base / "Brisvale" / "logs";
}

}  // namespace brisvale::log
