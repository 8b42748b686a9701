#pragma once
// Whole decimal numbers as protocols write them (header values, byte counts).
#include <cstdint>
#include <optional>
#include <string_view>

namespace brisvale {

// The value of `text` when it is nothing but the decimal digits of a number that fits in 64 bits:
// no sign, no blank, no other character around them. Nothing for an empty text or a larger number.
std::optional<std::uint64_t> parse_u64(std::string_view text);

}  // namespace brisvale
