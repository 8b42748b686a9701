/*
 * Parses a number strictly with std::from_chars.
 */
#include "lib/text/parse_u64.h"

#include <charconv>

namespace brisvale {

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first non-digit: "12x" leaves ptr at 'x' and is refused.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace brisvale
