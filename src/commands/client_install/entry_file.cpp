#include "commands/client_install/entry_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

int open_staging(const std::filesystem::path& staging) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(staging.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ELOOP) {
        // A link where the staging file goes would send the data elsewhere and then itself be
        // renamed over the target: the link goes, not what it leads to.
        ::unlink(staging.c_str());
        fd = ::open(staging.c_str(), kFlags, 0644);
    }
    return fd;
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

EntryFile::EntryFile(int fd, std::filesystem::path target, std::filesystem::path final_path,
                     std::filesystem::path staging, std::uint64_t declared)
    : fd_(fd),
      target_(std::move(target)),
      final_path_(std::move(final_path)),
      staging_(std::move(staging)),
      declared_(declared) {}

EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      target_(std::move(other.target_)),
      final_path_(std::move(other.final_path_)),
      staging_(std::exchange(other.staging_, {})),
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
    const int fd = open_staging(staging);
    if (fd < 0) return Err(create_error(errno));
    // The file it replaces keeps its permissions, as when it was overwritten in place.
    if (replaces && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
    EntryFile file(fd, target, std::move(final_path), std::move(staging), declared_size);
    if (const int e = reserve(fd, declared_size); e != 0) return Err(file.write_error(e));
    return file;
}

EntryFile::~EntryFile() {
    fd_.reset();
    if (!staging_.empty()) ::unlink(staging_.c_str());
}

ClientInstallError EntryFile::write_error(int errnum) const {
    return install_error(Kind::FilesystemError, "write " + target_.string() + ": " + os_error_text(errnum));
}

Status<ClientInstallError> EntryFile::write(const char* data, std::size_t size) {
    if (auto w = write_all(fd_.get(), data, size); !w) {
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
    if (const int e = fd_.close(); e != 0) return Err(write_error(e));
    if (::rename(staging_.c_str(), final_path_.c_str()) != 0) {
        return Err(install_error(Kind::FilesystemError, "create " + target_.string() + ": " + os_error_text(errno)));
    }
    staging_.clear();
    return ok_unit;
}

}  // namespace brisvale::client_install
