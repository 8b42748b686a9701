#include "lib/game_folder.h"

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "lib/os_error.h"
#include "lib/text/echo_cut.h"

namespace brisvale {
Result<std::filesystem::path, std::string> canonical_install_dir(std::string_view install_dir) {
    // realpath rather than std::filesystem::canonical: the latter refuses an empty path with its
    // own EINVAL, where the system reports the missing entry.
    if (install_dir.find('\0') != std::string_view::npos) {
        return Err(fmt::format("{}: file name contained an unexpected NUL byte", cut_for_echo(install_dir)));
    }
    std::string text(install_dir);
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (!resolved) return Err(fmt::format("{}: {}", cut_for_echo(install_dir), os_error_text(errno)));
    std::filesystem::path canonical(resolved);
    std::free(resolved);
    return canonical;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::string debug_optional(const std::optional<std::string>& text) {
    return text ? "Some(" + debug_quoted(*text) + ")" : std::string("None");
}

}  // namespace brisvale
