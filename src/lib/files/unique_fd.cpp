#include "lib/files/unique_fd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brisvale {

UniqueFd::~UniqueFd() { reset(); }

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
}

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) {
        // errno still tells why an open handed in here failed; closing the old one must not change it.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd < 0 ? -1 : fd;
}

int UniqueFd::release() noexcept { return std::exchange(fd_, -1); }

int UniqueFd::close() noexcept {
    if (fd_ < 0) return 0;
    // Not retried on EINTR: Linux has freed the descriptor either way, and a second close could
    // hit one another thread has just opened.
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
}

}  // namespace brisvale
