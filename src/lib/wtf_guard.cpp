/*
 * Takes the lock on the install folder, then puts right an interrupted commit, and hands out a
 * guard that owns the locked descriptor. The order matters: recovery runs under the lock, so it
 * does not meet a restore that holds the folder exclusively. A failure at either step becomes a
 * WtfRefusal, whose text() words it for the player.
 */
#include "lib/wtf_guard.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "lib/files/commit_record.h"
#include "lib/files/locked_file.h"
#include "lib/files/working_names.h"
#include "lib/game_folder.h"
#include "lib/os_error.h"

namespace brisvale {
namespace {

// Readers that come together put a killed commit right one after the other; the others wait for
// that, which takes moments even for thousands of files.
constexpr std::chrono::milliseconds kRecoveryWait{10'000};

}  // namespace

std::string WtfRefusal::text() const {
    switch (cause) {
        case Cause::Busy:
            return path_text(path) + (use == WtfUse::Change ? ": a restore or backup of WTF is running"
                                                            : ": a restore of WTF is running");
        case Cause::Unusable: return path_text(path) + ": " + os_error_text(errnum);
        case Cause::Unrecovered:
            return "an interrupted restore of WTF could not be put right: " + path_text(path) + ": " +
                   os_error_text(errnum);
    }
    // Reached only when cause holds none of the named values.
    return path_text(path);
}

std::filesystem::path wtf_commit_record(const std::filesystem::path& install_folder) {
    return install_folder / (std::string("WTF") + std::string(kCommitRecordMark));
}

Result<WtfGuard, WtfRefusal> WtfGuard::hold(const std::filesystem::path& install_folder, WtfUse use) {
    const std::filesystem::path wtf = install_folder / "WTF";
    // O_CLOEXEC keeps a program started later from inheriting the descriptor, which would keep the
    // flock held after this guard is gone.
    UniqueFd lock(::open(install_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock) return Err(WtfRefusal{WtfRefusal::Cause::Unusable, install_folder, errno, use});
    const LockMode mode = use == WtfUse::Change ? LockMode::Exclusive : LockMode::Shared;
    // Only EWOULDBLOCK means that someone else holds the folder; another error number is a failure
    // of the lock itself.
    if (const int locked = lock_without_waiting(lock.get(), mode); locked == EWOULDBLOCK) {
        return Err(WtfRefusal{WtfRefusal::Cause::Busy, wtf, locked, use});
    } else if (locked != 0) {
        return Err(WtfRefusal{WtfRefusal::Cause::Unusable, install_folder, locked, use});
    }
    if (auto recovered = recover_commit(wtf_commit_record(install_folder), kRecoveryWait); !recovered) {
        const SwapFailure& e = recovered.error();
        // Recovery that is still blocked after kRecoveryWait is reported as busy, not as a broken
        // commit.
        if (e.errnum == EWOULDBLOCK) return Err(WtfRefusal{WtfRefusal::Cause::Busy, wtf, e.errnum, use});
        return Err(WtfRefusal{WtfRefusal::Cause::Unrecovered, e.path, e.errnum, use});
    }
    return WtfGuard(std::move(lock));
}

}  // namespace brisvale
