#pragma once
// Writing a whole buffer to a descriptor, however the system splits it up.
#include <cstddef>

#include "lib/result.h"

namespace brisvale {

// Why write_all stopped before the last byte.
struct WriteFailure {
    // The errno to report: that of the failed write, or EIO when a write took no byte at all.
    int errnum = 0;
    // A write took no byte and named no error (a device that is full but does not say so).
    bool wrote_nothing = false;
};

// Writes all `size` bytes of `data` to `fd`, writing on after a short write and after an
// interrupted one. Each caller words a failure in its own family's texts.
Status<WriteFailure> write_all(int fd, const void* data, std::size_t size);

}  // namespace brisvale
