#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brisvale {

using Digest = std::array<std::uint8_t, 32>;

// 64 lower-case hexadecimal digits, two per byte, high nibble first.
std::string sha256_hex(const Digest& digest);

// Compares two hexadecimal digest texts ignoring ASCII letter case.
bool digest_text_equal(std::string_view a, std::string_view b);

}  // namespace brisvale
