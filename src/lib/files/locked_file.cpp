#include "lib/files/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/file_id.h"

namespace brisvale {
namespace {

// A file system without locks: the writers in this process are still kept apart by the install
// folder's guard, and refusing every download there would be worse than going on unlocked.
bool locks_unsupported(int e) { return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS; }

// Whether `path` itself (not a link there) names the open file, and its status when it does.
bool named_here(int fd, const std::filesystem::path& path, struct stat* named_out = nullptr) {
    struct stat named {};
    if (!names_open_file(path, fd, &named) || !S_ISREG(named.st_mode)) return false;
    if (named_out) *named_out = named;
    return true;
}

}  // namespace

const char* special_file_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return nullptr;
}

std::string special_file_text(const std::filesystem::path& path, const char* special) {
    return path.string() + " is " + special + ", not a regular file";
}

int lock_without_waiting(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    return locks_unsupported(errno) ? 0 : errno;
}

Result<LockedFile, LockRefusal> LockedFile::take(const std::filesystem::path& path) {
    // Between our open and our lock the holder may rename the file into its place or remove it;
    // the name then leads to another file, and it is opened again. A few rounds suffice unless
    // writers keep coming, which counts as busy.
    for (int round = 0; round < 16; ++round) {
        // A special file is not even opened: a device may act on an open.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0) {
            if (const char* kind = special_file_kind(named.st_mode)) return Err(LockRefusal{.special = kind});
        }
        // No O_TRUNC: the open must not change a file that another writer holds. No link is
        // followed: its bytes would land wherever it leads, and the caller's rename would put
        // the link itself in place of the file it verified. O_NONBLOCK: a named pipe put there
        // since the look would hold the open until a reader came, where no cancel reaches it.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
        if (!fd) {
            const int e = errno;
            if (::lstat(path.c_str(), &named) != 0) return Err(LockRefusal{false, e});
            if (const char* kind = special_file_kind(named.st_mode)) return Err(LockRefusal{.special = kind});
            return Err(LockRefusal{false, e, e == ELOOP && S_ISLNK(named.st_mode)});
        }
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0) return Err(LockRefusal{false, errno});
        if (const char* kind = special_file_kind(opened.st_mode)) return Err(LockRefusal{.special = kind});
        // Only the open had to be kept from waiting; the file's writes are ordinary ones.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Err(LockRefusal{false, errno});
        if (const int e = lock_without_waiting(fd.get()); e != 0) {
            if (e == EWOULDBLOCK) return Err(LockRefusal{true, 0});
            return Err(LockRefusal{false, e});
        }
        if (named_here(fd.get(), path)) return LockedFile(std::move(fd), path);
    }
    return Err(LockRefusal{true, 0});
}

bool LockedFile::is_at(const std::filesystem::path& other, std::optional<std::uint64_t> size) const {
    struct stat named {};
    if (!fd_ || !named_here(fd_.get(), other, &named)) return false;
    return !size || std::uint64_t(named.st_size) == *size;
}

void LockedFile::remove_if_empty() const {
    if (is_at(path_, 0)) ::unlink(path_.c_str());
}

int LockedFile::close() { return fd_.close(); }

}  // namespace brisvale
