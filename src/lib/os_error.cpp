#include "lib/os_error.h"

#include <cstring>

#include <fmt/format.h>

namespace brisvale {

std::string os_error_text(int errnum) {
    char buf[256];
    // GNU strerror_r returns the message, which may or may not live in buf.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    return fmt::format("{} (os error {})", msg, errnum);
}

std::string os_error_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message();
}

}  // namespace brisvale
