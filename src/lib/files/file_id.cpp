/*
 * Turns stat results into device and inode pairs, so that what a path reaches and what a
 * descriptor holds can be compared.
 */
#include "lib/files/file_id.h"

namespace brisvale {

FileId file_id_of(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileId> file_id(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return file_id_of(st);
}

std::optional<FileId> file_id(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return file_id_of(st);
}

// The open descriptor keeps its inode number from being reused, so a match cannot be a newer file.
// On false, `named_out` is left untouched.
bool names_open_file(const std::filesystem::path& path, int fd, struct stat* named_out) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return false;
    const auto open = file_id(fd);
    if (!open || *open != file_id_of(named)) return false;
    if (named_out) *named_out = named;
    return true;
}

}  // namespace brisvale
