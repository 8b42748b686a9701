#pragma once
// Byte counts added up from outside figures (an archive's declared sizes) that must not wrap
// round to a small number: the sum stops at the largest value instead.
#include <cstdint>
#include <limits>

namespace brisvale {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace brisvale
