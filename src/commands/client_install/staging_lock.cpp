#include "commands/client_install/staging_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/client_install/entry_file.h"

namespace brisvale::client_install {
namespace {

// Between an open and its lock the holder may put its file in place or remove it; the name then
// leads elsewhere and is tried again. A few rounds suffice unless writers keep coming, which
// counts as busy.
constexpr int kRounds = 16;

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
    // No writer of ours makes a link or a special file there, nor one it cannot read while it is
    // still writing (a leftover takes a read-only target's mode only at its end).
    return remove_unheld(staging, Strays::Remove);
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
