#include "lib/text/echo_cut.h"

#include <fmt/format.h>

namespace brisvale {
namespace {

// Bytes of the character at text[i]: a whole UTF-8 sequence, or 1 for a byte that starts none.
std::size_t character_length(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    }
    if (i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

std::string cut_for_echo(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < limit && end < text.size(); ++characters) {
        end += character_length(text, end);
    }
    if (end == text.size()) return std::string(text);
    return fmt::format("{}\u2026(cut, {} bytes)", text.substr(0, end), text.size());
}

}  // namespace brisvale
