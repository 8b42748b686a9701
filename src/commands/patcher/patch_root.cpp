/*
 * Looks once at the install folder with stat and turns a failure into an error carrying the
 * system's text.
 */
#include "commands/patcher/patch_root.h"

#include <sys/stat.h>

#include <cerrno>

#include "lib/os_error.h"

namespace brisvale::patcher {

std::optional<InstallPathError> install_root_gone(const std::filesystem::path& root) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return InstallPathError::root_inaccessible(os_error_text(errno));
    return std::nullopt;
}

}  // namespace brisvale::patcher
