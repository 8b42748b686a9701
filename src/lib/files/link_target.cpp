#include "lib/files/link_target.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace brisvale {
namespace {

std::unique_ptr<char, decltype(&::free)> real_path(const std::filesystem::path& path) {
    return {::realpath(path.c_str(), nullptr), &::free};
}

// The end of a chain of links whose last one names no file: that name in the resolved form of
// its folder. The kernel gives up on a chain after 40 links (ELOOP); so does this.
Result<std::filesystem::path, int> missing_end_of_chain(std::filesystem::path at) {
    for (int links = 0; links <= 40; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return Err(errno);
            const std::filesystem::path name = at.filename();
            if (name.empty() || name == "." || name == "..") return Err(ENOENT);
            auto folder = real_path(at.parent_path());
            if (!folder) return Err(errno);
            return std::filesystem::path(folder.get()) / name;
        }
        if (!S_ISLNK(st.st_mode)) {
            // Made by someone else since realpath looked: it is the file now.
            auto resolved = real_path(at);
            if (!resolved) return Err(errno);
            return std::filesystem::path(resolved.get());
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0) return Err(errno);
        target.resize(std::size_t(n));
        at = target.starts_with('/') ? std::filesystem::path(target) : at.parent_path() / target;
    }
    return Err(ELOOP);
}

}  // namespace

Result<std::filesystem::path, int> file_behind_link(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (auto resolved = real_path(path)) return std::filesystem::path(resolved.get());
    if (errno != ENOENT) return Err(errno);
    return missing_end_of_chain(path);
}

}  // namespace brisvale
