#include "commands/client_install/staging_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/client_install/entry_file.h"
#include "lib/files/file_id.h"
#include "lib/files/open_regular.h"

namespace brisvale::client_install {
namespace {

// Between an open and its lock the holder may put its file in place or remove it; the name then
// leads elsewhere and is tried again. A few rounds suffice unless writers keep coming, which
// counts as busy.
constexpr int kRounds = 16;

// Answers whether `path` is gone: removed now, or by someone else before.
bool unlink_gone(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace

Result<LockedFile, LockRefusal> take_staging_file(const std::filesystem::path& staging) {
    for (int round = 0; round < kRounds; ++round) {
        auto taken = LockedFile::take(staging);
        if (!taken) {
            const LockRefusal why = taken.error();
            // A link or a special file is nobody's staging file; a read-only one is a leftover of
            // an older run. With nothing there, the folder itself refused the new file.
            struct stat st {};
            const bool not_ours = why.file.errnum == ELOOP || why.file.errnum == EACCES || why.file.kind;
            if (!why.busy && not_ours && ::lstat(staging.c_str(), &st) == 0 && remove_unheld_staging(staging)) {
                continue;
            }
            return Err(why);
        }
        if (::ftruncate(taken.value().fd(), 0) != 0) return Err(LockRefusal{false, FileError{staging, errno}});
        return taken;
    }
    return Err(LockRefusal{true, FileError{staging, EWOULDBLOCK}});
}

bool remove_unheld_staging(const std::filesystem::path& staging) {
    for (int round = 0; round < kRounds; ++round) {
        struct stat st {};
        if (::lstat(staging.c_str(), &st) != 0) return errno == ENOENT;
        // No writer of ours makes a link or a special file there, and a named pipe left there
        // would hold the next open.
        if (S_ISLNK(st.st_mode) || special_file_kind(st.st_mode)) return unlink_gone(staging);
        if (!S_ISREG(st.st_mode)) return false;
        // Read only: a leftover that took a read-only target's mode can be opened so, and locked.
        auto opened = open_regular(staging, O_RDONLY, Links::Refuse);
        if (!opened) {
            const FileError& why = opened.error();
            // Gone, or something else took the name since the look: the next round sees it.
            if (why.missing() || why.kind) continue;
            // Not even readable: no writer of ours made it so while it was still writing.
            if (why.errnum != EACCES) return false;
            return unlink_gone(staging);
        }
        const UniqueFd& fd = opened.value();
        if (lock_without_waiting(fd.get()) != 0) return false;
        if (!names_open_file(staging, fd.get())) continue;
        // Removed while the lock is held: a writer that opened it meanwhile finds the name gone
        // once it has the lock, and makes a new file.
        return unlink_gone(staging);
    }
    return false;
}

void remove_stale_staging(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > kStagingSuffix.size() && name.ends_with(kStagingSuffix)) remove_unheld_staging(it->path());
    }
}

}  // namespace brisvale::client_install
