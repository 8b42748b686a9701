#include "lib/files/locked_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/files/file_id.h"

namespace brisvale {
namespace {

// A file system without locks: the writers in this process are still kept apart by the install
// folder's guard, and refusing every download there would be worse than going on unlocked.
bool locks_unsupported(int e) { return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS; }

// Between an open and its lock the holder may put its file in place or remove it; the name then
// leads elsewhere and is tried again. A few rounds suffice unless writers keep coming, which
// counts as busy.
constexpr int kRounds = 16;

// Whether `path` itself (not a link there) names the open file, and its status when it does.
bool named_here(int fd, const std::filesystem::path& path, struct stat* named_out = nullptr) {
    struct stat named {};
    if (!names_open_file(path, fd, &named) || !S_ISREG(named.st_mode)) return false;
    if (named_out) *named_out = named;
    return true;
}

}  // namespace

int lock_without_waiting(int fd, LockMode mode) {
    const int operation = mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    return locks_unsupported(errno) ? 0 : errno;
}

Result<LockedFile, LockRefusal> LockedFile::take(const std::filesystem::path& path) {
    // Between our open and our lock the holder may rename the file into its place or remove it;
    // the name then leads to another file, and it is opened again. A few rounds suffice unless
    // writers keep coming, which counts as busy.
    for (int round = 0; round < kRounds; ++round) {
        // No O_TRUNC: the open must not change a file that another writer holds. No link is
        // followed: its bytes would land wherever it leads, and the caller's rename would put
        // the link itself in place of the file it verified.
        auto opened = open_regular(path, O_WRONLY | O_CREAT, Links::Refuse, 0644);
        if (!opened) return Err(LockRefusal{false, std::move(opened).error()});
        UniqueFd fd = std::move(opened).value();
        if (const int e = lock_without_waiting(fd.get()); e != 0) {
            if (e == EWOULDBLOCK) return Err(LockRefusal{true, FileError{path, e}});
            return Err(LockRefusal{false, FileError{path, e}});
        }
        if (named_here(fd.get(), path)) return LockedFile(std::move(fd), path);
    }
    return Err(LockRefusal{true, FileError{path, EWOULDBLOCK}});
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

bool remove_unheld(const std::filesystem::path& path, Strays strays) {
    return remove_unheld_at(AT_FDCWD, path, strays);
}

bool remove_unheld_at(int folder_fd, const std::filesystem::path& name, Strays strays) {
    const bool remove_strays = strays == Strays::Remove;
    // Answers whether `name` is gone: removed now, or by someone else before.
    const auto unlink_gone = [&] { return ::unlinkat(folder_fd, name.c_str(), 0) == 0 || errno == ENOENT; };
    for (int round = 0; round < kRounds; ++round) {
        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        if (S_ISLNK(st.st_mode) || special_file_kind(st.st_mode)) return remove_strays && unlink_gone();
        if (!S_ISREG(st.st_mode)) return false;
        // Read only: a leftover that took a read-only mode can be opened so, and locked.
        auto opened = open_regular_at(folder_fd, name, O_RDONLY, Links::Refuse);
        if (!opened) {
            const FileError& why = opened.error();
            // Gone, or something else took the name since the look: the next round sees it.
            if (why.missing() || why.kind) continue;
            // Not even readable: whether a writer holds it cannot be known.
            if (why.errnum != EACCES) return false;
            return remove_strays && unlink_gone();
        }
        const UniqueFd& fd = opened.value();
        // Held by a writer, or on a file system without locks, where whether one holds it cannot
        // be told: it stays.
        int locked;
        do {
            locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) return false;
        struct stat named {};
        if (::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            file_id(fd.get()) != file_id_of(named)) {
            continue;
        }
        return unlink_gone();
    }
    return false;
}

namespace {

template <typename IsLeftover>
void remove_unheld_listed(const std::filesystem::path& folder, const IsLeftover& is_leftover) {
    UniqueFd held(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held) return;
    std::vector<std::string> names;
    {
        // The listing reads through a descriptor of its own; the one held names the files.
        UniqueFd listed(::fcntl(held.get(), F_DUPFD_CLOEXEC, 0));
        DIR* listing = listed ? ::fdopendir(listed.get()) : nullptr;
        if (!listing) return;
        listed.release();  // the listing owns it now
        while (const dirent* d = ::readdir(listing)) {
            if (is_leftover(held.get(), d->d_name)) names.emplace_back(d->d_name);
        }
        ::closedir(listing);
    }
    for (const auto& name : names) remove_unheld_at(held.get(), name, Strays::Keep);
}

}  // namespace

void remove_unheld_in(const std::filesystem::path& folder, bool (*is_leftover)(std::string_view name)) {
    remove_unheld_listed(folder, [is_leftover](int, std::string_view name) { return is_leftover(name); });
}

void remove_unheld_in(const std::filesystem::path& folder, bool (*is_leftover)(int folder_fd, std::string_view name)) {
    remove_unheld_listed(folder, is_leftover);
}

}  // namespace brisvale
