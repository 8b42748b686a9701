#pragma once
// The Content-Range header of a ranged reply: "bytes FIRST-LAST/LENGTH", with "*" for a length
// the server does not know, and "bytes */LENGTH" on a 416.
#include <cstdint>
#include <optional>
#include <string_view>

namespace brisvale::http {

struct ContentRange {
    std::optional<std::uint64_t> first;            // absent in "bytes */LENGTH"
    std::optional<std::uint64_t> complete_length;  // absent for "/*"
};

// Nothing for a header that is not of this form (blanks may stand before "bytes" and after it).
std::optional<ContentRange> parse_content_range(std::string_view header);

}  // namespace brisvale::http
