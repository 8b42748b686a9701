#pragma once
#include <optional>
#include <string>

namespace brisvale::zip {

struct ZipError {
    // Set when the archive file itself could not be opened or written (not when it is no ZIP
    // archive).
    std::optional<int> os_errno;
    std::string message;  // libzip's, the inflater's or the operating system's text
};

}  // namespace brisvale::zip
