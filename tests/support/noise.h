#pragma once
// Test content that does not compress and differs from seed to seed, the same on every run.
#include <cstddef>
#include <string>

namespace brisvale::test {

// `size` bytes of a pseudo-random sequence started from `seed`.
std::string noise(std::size_t size, unsigned seed = 1);

}  // namespace brisvale::test
