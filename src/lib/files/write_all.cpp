/*
 * Repeats write until the buffer is used up; a size of 0 succeeds without a call.
 */
#include "lib/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace brisvale {

Status<WriteFailure> write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err(WriteFailure{errno, false});
        }
        // Asking again would only spin.
        if (n == 0) return Err(WriteFailure{EIO, true});
        // After 4096 of 10000 bytes, p stands at offset 4096 and size is 5904.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return ok_unit;
}

}  // namespace brisvale
