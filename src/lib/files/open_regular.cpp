#include "lib/files/open_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "lib/files/file_id.h"
#include "lib/os_error.h"

namespace brisvale {
namespace {

constexpr const char* kLink = "a symbolic link";

// Why a name of mode `mode` is no regular file; nothing when it is one.
std::optional<FileError> refusal_of(const std::filesystem::path& path, mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return FileError{path, EISDIR};
    if (S_ISLNK(mode)) return FileError{path, ELOOP, kLink};
    if (const char* kind = special_file_kind(mode)) return FileError{path, 0, kind};
    return FileError{path, EINVAL};
}

// What the name holds, looked at without opening it (a link there followed or not); nothing when
// it is a regular file or cannot be looked at, which the open then reports.
std::optional<FileError> refusal_by_look(int folder_fd, const std::filesystem::path& path, Links links) {
    struct stat st {};
    if (::fstatat(folder_fd, path.c_str(), &st, links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        return std::nullopt;
    }
    return refusal_of(path, st.st_mode);
}

}  // namespace

const char* special_file_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return nullptr;
}

bool FileError::link() const { return kind != nullptr && errnum == ELOOP; }

bool FileError::missing() const { return kind == nullptr && errnum == ENOENT; }

std::string FileError::message(std::string_view doing) const { return message_naming(path.string(), doing); }

std::string FileError::message_naming(std::string_view shown, std::string_view doing) const {
    std::string out;
    if (kind) {
        out.append(shown).append(" is ").append(kind).append(", not a regular file");
        return out;
    }
    if (!doing.empty()) out.append(doing).append(" ");
    out.append(shown).append(": ").append(os_error_text(errnum));
    return out;
}

std::string FileError::reason() const { return kind ? message() : os_error_text(errnum); }

Result<UniqueFd, FileError> open_regular(const std::filesystem::path& path, int flags, Links links, mode_t mode) {
    return open_regular_at(AT_FDCWD, path, flags, links, mode);
}

Result<UniqueFd, FileError> open_regular_at(int folder_fd, const std::filesystem::path& path, int flags, Links links,
                                            mode_t mode) {
    // An exclusive create never opens what is there, whatever it is.
    const bool exclusive = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    if (!exclusive) {
        if (auto refused = refusal_by_look(folder_fd, path, links)) return Err(std::move(*refused));
    }
    // O_NONBLOCK: a named pipe put there since the look would hold the open until its other end
    // came. No O_TRUNC yet: only a regular file may be emptied.
    int open_flags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse) open_flags |= O_NOFOLLOW;
    UniqueFd fd(::openat(folder_fd, path.c_str(), open_flags, mode));
    if (!fd) {
        const int e = errno;
        // Refused by what is there now (a link, a pipe without its other end, a socket): say what.
        if (!exclusive) {
            if (auto refused = refusal_by_look(folder_fd, path, links)) return Err(std::move(*refused));
        }
        return Err(FileError{path, e});
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Err(FileError{path, errno});
    if (auto refused = refusal_of(path, st.st_mode)) return Err(std::move(*refused));
    // Only the open had to be kept from waiting; reads and writes of a regular file are ordinary.
    const int now = ::fcntl(fd.get(), F_GETFL);
    if (now < 0 || ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK) != 0) return Err(FileError{path, errno});
    // An empty file is left as it is: ext4 takes a truncation to nothing as a file about to be
    // replaced in place and writes it all out when it is closed, which slows every download into
    // a new partial file by the time that flush takes.
    if ((flags & O_TRUNC) != 0 && st.st_size > 0) {
        int rc;
        do {
            rc = ::ftruncate(fd.get(), 0);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) return Err(FileError{path, errno});
    }
    return fd;
}

Result<UniqueFd, FileError> reopen_regular(int fd, int flags) {
    const std::filesystem::path held = "/proc/self/fd/" + std::to_string(fd);
    auto opened = open_regular(held, flags & ~(O_CREAT | O_EXCL), Links::Follow);
    if (!opened) return opened;
    const auto mine = file_id(fd);
    if (!mine || file_id(opened.value().get()) != mine) return Err(FileError{held, ESTALE});
    return opened;
}

}  // namespace brisvale
