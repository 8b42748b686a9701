#include "lib/install_folder_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "lib/files/file_id.h"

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

// Where the lock files lie: the same place for every launcher of the user. The runtime folder is
// the user's own and lives in memory; without one, a private folder under /tmp.
Result<fs::path, int> locks_folder() {
    std::vector<fs::path> candidates;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        candidates.emplace_back(fs::path(runtime) / "com.brisvale.launcher");
    }
    candidates.emplace_back(fmt::format("/tmp/com.brisvale.launcher-{}", ::geteuid()));
    int why = 0;
    for (const auto& base : candidates) {
        const fs::path locks = base / "install-folders";
        auto made = private_folder(base);
        if (made) made = private_folder(locks);
        if (made) return locks;
        why = made.error();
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

// What a claim met: an errno, or a holder of these kinds (bits of kind_bit; none seen yet: 0).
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

Result<InstallFolderGuard, FolderClaimRefusal> InstallFolderGuard::claim(const fs::path& folder, FolderWork work,
                                                                         std::chrono::milliseconds hd_switch_wait) {
    auto lineage = lineage_of(folder);
    if (!lineage) return Err(FolderClaimRefusal{std::nullopt, lineage.error()});
    auto locks = locks_folder();
    if (!locks) return Err(FolderClaimRefusal{std::nullopt, locks.error()});

    const auto start = steady_clock::now();
    for (;;) {
        auto attempt = try_claim(locks.value(), lineage.value(), work);
        if (attempt) return InstallFolderGuard(std::move(attempt).value());
        const Meeting met = attempt.error();
        if (met.errnum != 0) return Err(FolderClaimRefusal{std::nullopt, met.errnum});
        const auto waited = steady_clock::now() - start;
        if (met.kinds == 0) {
            if (waited >= std::max(hd_switch_wait, kSettle)) return Err(FolderClaimRefusal{std::nullopt, EBUSY});
        } else if (met.kinds != kind_bit(FolderWork::HdSwitch) || waited >= hd_switch_wait) {
            return Err(FolderClaimRefusal{named_holder(met.kinds), 0});
        }
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace brisvale
