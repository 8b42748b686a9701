/*
 * Builds test content purely from a size and a seed, so a test can make the same bytes again to
 * compare with instead of keeping them.
 */
#include "support/noise.h"

#include <random>

namespace brisvale::test {

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

std::string compressible_text(std::size_t size, unsigned seed) {
    std::string s;
    for (unsigned i = 0; s.size() < size; ++i)
        s += "entry " + std::to_string(seed) + " line " + std::to_string(i * 7919 % 10007) + "\n";
    // The loop adds whole lines and may overshoot, so the last line is cut to reach the exact
    // size.
    s.resize(size);
    return s;
}

}  // namespace brisvale::test
