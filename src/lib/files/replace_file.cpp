#include "lib/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/temp_sibling.h"

namespace brisvale {
namespace {

int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

Status<int> replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
    struct stat old {};
    const bool had_file = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    auto tmp = create_temp_sibling(path);
    if (!tmp) return Err(tmp.error());
    const std::filesystem::path& tmp_path = tmp.value();
    auto fail = [&](int err) -> Status<int> {
        ::unlink(tmp_path.c_str());
        return Err(err);
    };

    int fd = ::open(tmp_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    int err = write_all(fd, bytes);
    if (!err && had_file && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) return fail(err);
    if (::rename(tmp_path.c_str(), path.c_str()) != 0) return fail(errno);
    sync_folder(path.parent_path());
    return ok_unit;
}

}  // namespace brisvale
