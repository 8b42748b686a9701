#include "commands/realmlist/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/game_folder.h"
#include "lib/os_error.h"

namespace brisvale::realmlist {

Result<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Err(os_error_text(errno));
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Err(os_error_text(errno));
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

Result<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    if (!is_valid_utf8(bytes.value())) return Err(std::string("stream did not contain valid UTF-8"));
    return bytes;
}

Status<std::string> write_file_bytes(const std::filesystem::path& path, std::string_view bytes, bool flush, int mode) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd) return Err(os_error_text(errno));
    if (auto w = write_all(fd.get(), bytes.data(), bytes.size()); !w) return Err(os_error_text(w.error().errnum));
    if (flush && ::fsync(fd.get()) != 0) return Err(os_error_text(errno));
    if (const int e = fd.close(); e != 0) return Err(os_error_text(e));
    return ok_unit;
}

}  // namespace brisvale::realmlist
