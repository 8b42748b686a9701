#pragma once
// Test content, the same on every run and different from seed to seed: noise, which does not
// compress, and lines of text, which do.
#include <cstddef>
#include <string>

namespace brisvale::test {

// `size` bytes of a pseudo-random sequence started from `seed`.
std::string noise(std::size_t size, unsigned seed = 1);

// `size` bytes of numbered lines ("entry {seed} line {n}"), which deflate well but still take an
// inflater some work.
std::string compressible_text(std::size_t size, unsigned seed);

}  // namespace brisvale::test
