#include "commands/client_install/entry_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "commands/client_install/staging_lock.h"
#include "lib/files/link_target.h"
#include "lib/files/write_all.h"
#include "lib/os_error.h"

namespace brisvale::client_install {
namespace {

using Kind = ClientInstallError::Kind;

// Reserves `size` bytes for the file without changing its length. Answers 0, or the errno of a
// reservation that shows the entry cannot fit; a file system that cannot reserve (no support,
// an odd file) is not an error: the writes then find out.
int reserve(int fd, std::uint64_t size) {
    if (size == 0) return 0;
    int rc;
    do {
        // Not posix_fallocate: where the file system cannot reserve, it writes zeros instead and
        // makes the file its full length.
        rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return 0;
    const int e = errno;
    return (e == ENOSPC || e == EDQUOT || e == EFBIG) ? e : 0;
}

}  // namespace

std::filesystem::path write_path(const std::filesystem::path& target) {
    auto behind = file_behind_link(target);
    struct stat st {};
    if (!behind || ::stat(behind.value().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return target;
    return std::move(behind).value();
}

std::filesystem::path staging_path(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    constexpr std::size_t kKeep = NAME_MAX - kStagingSuffix.size();
    if (name.size() > kKeep) name.resize(kKeep);
    name += kStagingSuffix;
    return path.parent_path() / name;
}

EntryFile::EntryFile(LockedFile fd, std::filesystem::path target, std::filesystem::path final_path,
                     std::filesystem::path staging, std::optional<mode_t> mode, std::uint64_t declared)
    : fd_(std::move(fd)),
      target_(std::move(target)),
      final_path_(std::move(final_path)),
      staging_(std::move(staging)),
      mode_(mode),
      declared_(declared) {}

EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      target_(std::move(other.target_)),
      final_path_(std::move(other.final_path_)),
      staging_(std::exchange(other.staging_, {})),
      mode_(other.mode_),
      declared_(other.declared_),
      written_(other.written_) {}

Result<EntryFile, ClientInstallError> EntryFile::create(const std::filesystem::path& target,
                                                        std::filesystem::path write_to, std::uint64_t declared_size) {
    auto create_error = [&](int errnum) {
        return install_error(Kind::FilesystemError, "create " + target.string() + ": " + os_error_text(errnum));
    };
    std::filesystem::path final_path = std::move(write_to);
    // A folder in the way would only show at the rename, after the whole entry was written.
    struct stat existing {};
    const bool replaces = ::stat(final_path.c_str(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) return Err(create_error(EISDIR));

    std::filesystem::path staging = staging_path(final_path);
    auto taken = take_staging_file(staging);
    if (!taken) {
        if (taken.error().busy) {
            return Err(install_error(Kind::FilesystemError,
                                     "create " + target.string() + ": another client install is writing this file"));
        }
        // The staging file is named: the target itself may be fine.
        return Err(
            install_error(Kind::FilesystemError, "create " + target.string() + ": " + taken.error().file.message()));
    }
    // The file it replaces keeps its permissions, as when it was overwritten in place. They are
    // set only when it goes in place: a staging file left behind stays writable for the next run.
    std::optional<mode_t> mode;
    if (replaces && S_ISREG(existing.st_mode)) mode = existing.st_mode & 07777;
    EntryFile file(std::move(taken).value(), target, std::move(final_path), std::move(staging), mode, declared_size);
    if (const int e = reserve(file.fd_.fd(), declared_size); e != 0) return Err(file.write_error(e));
    return file;
}

EntryFile::~EntryFile() {
    // Only while it still names this file: another writer's file under the name is not ours to take.
    if (!staging_.empty() && fd_.is_at(staging_)) ::unlink(staging_.c_str());
}

ClientInstallError EntryFile::write_error(int errnum) const {
    return install_error(Kind::FilesystemError, "write " + target_.string() + ": " + os_error_text(errnum));
}

Status<ClientInstallError> EntryFile::write(const char* data, std::size_t size) {
    if (auto w = write_all(fd_.fd(), data, size); !w) {
        if (w.error().wrote_nothing) {
            return Err(
                install_error(Kind::FilesystemError, "write " + target_.string() + ": failed to write whole buffer"));
        }
        return Err(write_error(w.error().errnum));
    }
    written_ += size;
    return ok_unit;
}

Status<ClientInstallError> EntryFile::commit(const std::string& entry) {
    if (written_ != declared_) {
        // The reader checks the size of the entries it inflates itself; this holds for the rest.
        return Err(install_error(Kind::ZipMalformed, "zip entry " + entry + " holds " + std::to_string(written_) +
                                                         " bytes, not its declared size of " +
                                                         std::to_string(declared_) + " bytes"));
    }
    auto replaced = [&] {
        return install_error(Kind::FilesystemError,
                             "create " + target_.string() + ": another writer replaced the file while it was written");
    };
    // The lock keeps writers of ours away, not one that ignores it (an older launcher, a user's
    // copy): what the rename would put in place has to be this file.
    if (!fd_.is_at(staging_)) return Err(replaced());
    // Starts writing the file out now, without waiting: the flush that ends the extraction then
    // finds most of the data on the disk already.
    ::sync_file_range(fd_.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (mode_) ::fchmod(fd_.fd(), *mode_);
    if (::rename(staging_.c_str(), final_path_.c_str()) != 0) {
        return Err(install_error(Kind::FilesystemError, "create " + target_.string() + ": " + os_error_text(errno)));
    }
    staging_.clear();
    if (!fd_.is_at(final_path_, declared_)) return Err(replaced());
    // Closed only now: the lock held until the file is in place keeps the name ours.
    if (const int e = fd_.close(); e != 0) return Err(write_error(e));
    return ok_unit;
}

}  // namespace brisvale::client_install
