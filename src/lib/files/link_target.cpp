#include "lib/files/link_target.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace brisvale {

Result<std::filesystem::path, int> file_behind_link(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) return Err(errno);
    return std::filesystem::path(resolved.get());
}

}  // namespace brisvale
