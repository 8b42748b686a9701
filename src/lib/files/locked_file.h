#pragma once
// A file that one writer at a time may change, by whatever path it is reached: another spelling
// of its folder (a symbolic link, a bind mount, a folder and its subfolder) or another process.
// The lock is an exclusive flock on the open file, so it follows the file itself, not the text of
// its path; it is taken before anything changes the file, and nobody waits for it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/files/open_regular.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// Why a file could not be taken: another writer holds it, or it could not be opened as a regular
// file (a symbolic link at the name, which is never followed, a special file, a folder, or the
// errno of the failed open).
struct LockRefusal {
    bool busy = false;
    FileError file;
};

// Whether a lock keeps every other holder out, or only the exclusive ones.
enum class LockMode { Exclusive, Shared };

// Takes a flock on `fd` without waiting, exclusive unless `mode` says otherwise: 0 once it is
// held, or where the file system has no locks at all; otherwise the errno (EWOULDBLOCK: another
// holds it).
int lock_without_waiting(int fd, LockMode mode = LockMode::Exclusive);

// What a sweep of working files does with what it finds at a working file's name besides a
// regular file it can lock: a symbolic link, a special file, or a file it cannot even read.
// Remove: none of them is anybody's working file in progress (a named pipe left there would
// hold the next open). Keep: only a file whose lock was looked at is ever removed.
enum class Strays { Keep, Remove };

// Removes the regular file at `path` unless a writer holds its lock (LockedFile's, or
// lock_without_waiting's on the writer's own descriptor): one nobody holds was left by a writer
// that ended without cleaning up (a closed window, kill -9, a power loss). The file is removed
// while its lock is held here, so a writer that opened it meanwhile finds the name gone once it
// has the lock. On a file system without locks nothing tells a live writer's file from a
// leftover, so the file stays. No link is followed; a folder is left alone. Answers whether
// nothing is left under that name.
bool remove_unheld(const std::filesystem::path& path, Strays strays);
// The same for `name` in the folder open on `folder_fd`, as a walk removes what it listed: the
// folder stays the one it listed, whatever is moved or linked in place of it meanwhile.
bool remove_unheld_at(int folder_fd, const std::filesystem::path& name, Strays strays);
// Removes every regular file directly in `folder` whose name `is_leftover` knows that no writer
// holds (remove_unheld_at, strays kept): the leftovers of one kind of working file, whatever
// target each was for.
void remove_unheld_in(const std::filesystem::path& folder, bool (*is_leftover)(std::string_view name));
// The same where telling a leftover takes a look at the folder, open on `folder_fd`, too.
void remove_unheld_in(const std::filesystem::path& folder, bool (*is_leftover)(int folder_fd, std::string_view name));

class LockedFile {
public:
    // Opens `path` for writing, creating it (mode 0644 less the umask) when it is missing and
    // never truncating it, and locks it without waiting. A writer that already holds it makes
    // this a busy refusal, and the file is left exactly as it was. A symbolic link at `path` is
    // never followed: that is a link refusal, and what it leads to is left alone. Only a file that `path` still
    // names once the lock is held is answered: one the holder renamed or removed in the meantime
    // is opened afresh. Where the file system has no locks at all, the file is answered unlocked.
    // Nothing here waits: a special file at `path` (a named pipe, whose open would wait for a
    // reader for good, a socket, a device) is refused as such and left as it was.
    static Result<LockedFile, LockRefusal> take(const std::filesystem::path& path);

    ~LockedFile() = default;  // closes it, which frees the lock
    LockedFile(LockedFile&& other) noexcept = default;
    LockedFile& operator=(LockedFile&& other) noexcept = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // The open descriptor (write only), positioned at the start when taken.
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // Whether `other` names this very file now (same device and inode; a link there does not),
    // with `size` bytes when one is given.
    bool is_at(const std::filesystem::path& other, std::optional<std::uint64_t> size = std::nullopt) const;

    // Removes the name it was taken by when that still names it and it is empty: a file nobody
    // wrote a byte into is not worth keeping.
    void remove_if_empty() const;

    // Closes it now; the errno of a failed close (a write the file system could not keep), else 0.
    int close();

private:
    LockedFile(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

    UniqueFd fd_;
    std::filesystem::path path_;
};

}  // namespace brisvale
