#include "commands/client_install/entry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

EntryFile::EntryFile(int fd, std::filesystem::path target, std::uint64_t reserved)
    : fd_(fd), target_(std::move(target)), reserved_(reserved) {}

EntryFile::EntryFile(EntryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      reserved_(other.reserved_),
      written_(other.written_) {}

Result<EntryFile, ClientInstallError> EntryFile::create(const std::filesystem::path& target,
                                                        std::uint64_t declared_size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Err(install_error(Kind::FilesystemError, "create " + target.string() + ": " + os_error_text(errno)));
    }
    EntryFile file(fd, target, declared_size);
    if (const int e = reserve(fd, declared_size); e != 0) {
        file.reserved_ = 0;  // nothing was reserved
        return Err(file.write_error(e));
    }
    return file;
}

EntryFile::~EntryFile() {
    if (fd_ < 0) return;
    release_unwritten();
    ::close(fd_);
}

void EntryFile::release_unwritten() {
    if (reserved_ <= written_) return;
    // Blocks reserved past the end stay taken until the file is truncated, also to the length it
    // has (a hole cannot be punched past the end on ext4); give them back.
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        // The file keeps its content either way; only the unused space stays held.
    }
    reserved_ = written_;
}

ClientInstallError EntryFile::write_error(int errnum) const {
    return install_error(Kind::FilesystemError, "write " + target_.string() + ": " + os_error_text(errnum));
}

Status<ClientInstallError> EntryFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err(write_error(errno));
        }
        if (n == 0) {
            return Err(
                install_error(Kind::FilesystemError, "write " + target_.string() + ": failed to write whole buffer"));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    return ok_unit;
}

Status<ClientInstallError> EntryFile::close() {
    release_unwritten();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return Err(write_error(errno));
    return ok_unit;
}

}  // namespace brisvale::client_install
