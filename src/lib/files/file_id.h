#pragma once
// Which file a path or a descriptor names, whatever the spelling: its device and inode. Two
// paths that reach one file (a link, a bind mount, a folder seen from above and below) share it.
#include <sys/stat.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace brisvale {

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FileId&) const = default;
};

FileId file_id_of(const struct stat& st);
// The file `path` leads to (links followed); nothing when it cannot be looked at.
std::optional<FileId> file_id(const std::filesystem::path& path);
// The file an open descriptor holds; nothing when it cannot be looked at.
std::optional<FileId> file_id(int fd);
// Whether `path` itself (a link there is not followed) names the file open on `fd`; its status
// goes to `named_out` when it does.
bool names_open_file(const std::filesystem::path& path, int fd, struct stat* named_out = nullptr);

}  // namespace brisvale
