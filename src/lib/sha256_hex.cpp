/*
 * Writes digests as hexadecimal text and compares such texts, leaving letter case to ascii_iequal.
 */
#include "lib/sha256_hex.h"

#include "lib/text/ascii.h"

namespace brisvale {

std::string sha256_hex(const Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t b : digest) {
        // 0x3a gives '3' from the high nibble, then 'a'.
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0f]);
    }
    return out;
}

bool digest_text_equal(std::string_view a, std::string_view b) { return ascii_iequal(a, b); }

}  // namespace brisvale
