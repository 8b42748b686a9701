#include "commands/realmlist/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/game_folder.h"
#include "lib/os_error.h"

namespace brisvale::realmlist {

Result<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Err(os_error_text(errno));
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return Err(os_error_text(err));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Result<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(bytes.value())) return Err(std::string("stream did not contain valid UTF-8"));
    return bytes;
}

Status<std::string> write_file_bytes(const std::filesystem::path& path, std::string_view bytes, bool flush, int mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return Err(os_error_text(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return Err(os_error_text(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (flush && ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return Err(os_error_text(err));
    }
    if (::close(fd) != 0) return Err(os_error_text(errno));
    return ok_unit;
}

}  // namespace brisvale::realmlist
