#include "lib/install_folder_guard.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "lib/files/file_id.h"
#include "lib/os_error.h"
#include "lib/text/echo_cut.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// A claim that met no holder's kind keeps trying this long at least: a holder names its kind a
// moment after it took its folder, and a holder that is letting go may have named none any more.
constexpr std::chrono::milliseconds kSettle{200};
constexpr std::chrono::milliseconds kPoll{1};

constexpr FolderWork kKinds[] = {FolderWork::Patch, FolderWork::ClientInstall, FolderWork::HdSwitch};

// The bytes of a folder's lock file. The folder byte is held exclusively by the operation on that
// folder and shared by each operation on a folder inside it, so that two operations meet on it
// exactly when one's folder is, or is around, the other's. The kind bytes are shared by every
// holder whose folder is this one or inside it, one byte per kind: what a refused claim reads to
// name the holder. Nobody ever takes a kind byte exclusively.
constexpr off_t kFolderByte = 0;
off_t kind_byte(FolderWork work) { return 1 + static_cast<off_t>(work); }
unsigned kind_bit(FolderWork work) { return 1u << static_cast<unsigned>(work); }

// The folder and every folder around it, by identity. The parents are those of the resolved
// path: the folders the files below it really sit in.
Result<std::vector<FileId>, int> lineage_of(const fs::path& folder) {
    std::error_code ec;
    fs::path at = fs::canonical(folder, ec);
    if (ec) return Err(ec.value() != 0 ? ec.value() : ENOENT);
    std::vector<FileId> lineage;
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0) return Err(errno);
        if (lineage.empty() && !S_ISDIR(st.st_mode)) return Err(ENOTDIR);
        lineage.push_back(file_id_of(st));
        if (!at.has_relative_path()) break;
        at = at.parent_path();
    }
    return lineage;
}

// A folder of this user alone, made when missing. One that is a link, someone else's or open to
// others is refused: another user could otherwise hold or free our folders.
Status<int> private_folder(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Err(errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return Err(errno);
    if (!S_ISDIR(st.st_mode)) return Err(ENOTDIR);
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return Err(EACCES);
    return ok_unit;
}

// The user's cache folder: XDG_CACHE_HOME, else .cache in the home folder (HOME, else the
// account's). Only an absolute path counts: with a relative one, launchers started in different
// folders would keep their locks in different places and never meet.
std::optional<fs::path> user_cache_folder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return fs::path(cache);
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return fs::path(home) / ".cache";
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir) / ".cache";
    }
    return std::nullopt;
}

// A folder of the locks that cannot be used, and why.
struct LocksFailure {
    fs::path folder;
    int errnum = 0;
};

constexpr const char* kLocksName = "com.brisvale.launcher";

// Where the lock files lie: the same place for every launcher of the user, in a folder that only
// the user can make. The runtime folder is the user's own and lives in memory; without one, the
// user's cache folder, made when missing (as any program of the user that caches would).
Result<fs::path, LocksFailure> locks_folder() {
    std::vector<fs::path> candidates;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        candidates.emplace_back(fs::path(runtime) / kLocksName);
    }
    LocksFailure why{fs::path("~/.cache") / kLocksName, ENOENT};
    if (auto cache = user_cache_folder()) {
        std::error_code ec;
        fs::create_directories(*cache, ec);
        if (ec) {
            why = LocksFailure{*cache, ec.value()};
        } else {
            candidates.emplace_back(*cache / kLocksName);
        }
    }
    for (const auto& base : candidates) {
        const fs::path locks = base / "install-folders";
        auto made = private_folder(base);
        if (!made) {
            why = LocksFailure{base, made.error()};
            continue;
        }
        made = private_folder(locks);
        if (!made) {
            why = LocksFailure{locks, made.error()};
            continue;
        }
        return locks;
    }
    return Err(why);
}

// Takes a lock on one byte without waiting: 0, or the errno (EAGAIN or EACCES: another holds it).
// Open-file-description locks: they belong to the open file, so two claims in one process meet
// as two processes do, and they end when the file is closed.
int lock_byte(int fd, short type, off_t at) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool held_by_another(int fd, off_t at) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// What a claim met: the errno of a lock file that could not be used, or a holder of these kinds
// (bits of kind_bit; none seen yet: 0).
struct Meeting {
    int errnum = 0;
    unsigned kinds = 0;
};

Result<std::vector<UniqueFd>, Meeting> try_claim(const fs::path& locks, const std::vector<FileId>& lineage,
                                                 FolderWork work) {
    std::vector<UniqueFd> held;
    held.reserve(lineage.size());
    for (const FileId& id : lineage) {
        const fs::path name = locks / fmt::format("{:x}-{:x}", id.device, id.inode);
        UniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) return Err(Meeting{errno, 0});
        const bool own_folder = held.empty();
        if (int e = lock_byte(fd.get(), own_folder ? F_WRLCK : F_RDLCK, kFolderByte)) {
            if (e != EAGAIN && e != EACCES) return Err(Meeting{e, 0});
            Meeting busy;
            for (FolderWork kind : kKinds) {
                if (held_by_another(fd.get(), kind_byte(kind))) busy.kinds |= kind_bit(kind);
            }
            return Err(busy);
        }
        held.push_back(std::move(fd));
    }
    // Named only once the whole folder is held: a claim that is refused never shows a kind, so
    // that a refusal names a holder, not another claim that lost.
    for (const auto& fd : held) {
        if (int e = lock_byte(fd.get(), F_RDLCK, kind_byte(work))) return Err(Meeting{e, 0});
    }
    return held;
}

// The holder a refusal names when several kinds are seen: one that is not a passing HD switch.
FolderWork named_holder(unsigned kinds) {
    for (FolderWork kind : kKinds) {
        if (kinds & kind_bit(kind)) return kind;
    }
    return FolderWork::Patch;
}

}  // namespace

const char* already_running_text(FolderWork holder) {
    // Not cancellations: the page shows them, so none of them says "cancel".
    switch (holder) {
        case FolderWork::Patch: return "a patch operation is already running for this install folder";
        case FolderWork::ClientInstall: return "a client install is already running for this install folder";
        case FolderWork::HdSwitch: return "an HD switch is already running for this install folder";
    }
    return "a patch operation is already running for this install folder";
}

std::string claim_refusal_text(const FolderClaimRefusal& refusal) {
    using Cause = FolderClaimRefusal::Cause;
    switch (refusal.cause) {
        case Cause::Held: return already_running_text(refusal.holder.value_or(FolderWork::Patch));
        case Cause::LocksUnusable:
            return fmt::format("cannot use the lock folder {}: {}", cut_for_echo(refusal.locks.string()),
                               os_error_text(refusal.errnum));
        case Cause::Busy: return "this install folder is busy with another operation";
        case Cause::FolderUnusable: break;
    }
    return os_error_text(refusal.errnum);
}

Result<InstallFolderGuard, FolderClaimRefusal> InstallFolderGuard::claim(const fs::path& folder, FolderWork work,
                                                                         std::chrono::milliseconds hd_switch_wait) {
    using Cause = FolderClaimRefusal::Cause;
    auto lineage = lineage_of(folder);
    if (!lineage) return Err(FolderClaimRefusal{Cause::FolderUnusable, std::nullopt, lineage.error(), {}});
    auto locks = locks_folder();
    if (!locks) {
        const LocksFailure& why = locks.error();
        return Err(FolderClaimRefusal{Cause::LocksUnusable, std::nullopt, why.errnum, why.folder});
    }

    const auto start = steady_clock::now();
    for (;;) {
        auto attempt = try_claim(locks.value(), lineage.value(), work);
        if (attempt) return InstallFolderGuard(std::move(attempt).value());
        const Meeting met = attempt.error();
        if (met.errnum != 0) {
            return Err(FolderClaimRefusal{Cause::LocksUnusable, std::nullopt, met.errnum, locks.value()});
        }
        const auto waited = steady_clock::now() - start;
        if (met.kinds == 0) {
            if (waited >= std::max(hd_switch_wait, kSettle)) {
                return Err(FolderClaimRefusal{Cause::Busy, std::nullopt, EBUSY, {}});
            }
        } else if (met.kinds != kind_bit(FolderWork::HdSwitch) || waited >= hd_switch_wait) {
            return Err(FolderClaimRefusal{Cause::Held, named_holder(met.kinds), 0, {}});
        }
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace brisvale
