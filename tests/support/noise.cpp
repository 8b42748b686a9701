#include "support/noise.h"

#include <random>

namespace brisvale::test {

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

}  // namespace brisvale::test
