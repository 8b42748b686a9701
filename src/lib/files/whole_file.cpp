/*
 * Moves a whole file through one descriptor from open_regular, which its UniqueFd closes on every
 * early return.
 */
#include "lib/files/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/write_all.h"

namespace brisvale {

Result<std::string, FileError> read_regular_file(const std::filesystem::path& path, Links links) {
    auto opened = open_regular(path, O_RDONLY, links);
    if (!opened) return Err(std::move(opened).error());
    const int fd = opened.value().get();
    std::string bytes;
    char buf[65536];
    for (;;) {
        // A 70000-byte file may arrive as 65536 bytes, then 4464; only a read of 0 ends the loop,
        // so a short read is no error.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Err(FileError{path, errno});
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

Status<FileError> write_regular_file(const std::filesystem::path& path, std::string_view bytes, Links links, bool flush,
                                     mode_t mode) {
    // O_TRUNC drops the old contents at the start, so a failed write below can leave the file cut
    // short.
    auto opened = open_regular(path, O_WRONLY | O_CREAT | O_TRUNC, links, mode);
    if (!opened) return Err(std::move(opened).error());
    UniqueFd& fd = opened.value();
    if (auto w = write_all(fd.get(), bytes.data(), bytes.size()); !w) return Err(FileError{path, w.error().errnum});
    if (flush && ::fsync(fd.get()) != 0) return Err(FileError{path, errno});
    // Closed explicitly because the destructor could not return a late write error.
    if (const int e = fd.close(); e != 0) return Err(FileError{path, e});
    return ok_unit;
}

}  // namespace brisvale
