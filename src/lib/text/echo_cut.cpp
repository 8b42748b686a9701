/*
 * Shortens texts by walking over whole characters from the front, so the walk costs at most the
 * limit, however long the text is. Both public functions share kept_length and the marker, and
 * differ in whether the kept part is escaped.
 */
#include "lib/text/echo_cut.h"

#include "lib/text/debug_quote.h"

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
    // A sequence cut off by the end of the text counts byte by byte.
    if (i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

// Byte length of the first `limit` characters of `text`.
std::size_t kept_length(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < limit && end < text.size(); ++characters) {
        end += character_length(text, end);
    }
    return end;
}

std::string cut_marker(std::size_t whole) { return fmt::format("\u2026(cut, {} bytes)", whole); }

}  // namespace

std::string cut_to_limit(std::string_view text, std::size_t limit) {
    const std::size_t end = kept_length(text, limit);
    if (end == text.size()) return std::string(text);
    return std::string(text.substr(0, end)) + cut_marker(text.size());
}

std::string cut_for_echo(std::string_view text, std::size_t limit) {
    const std::size_t end = kept_length(text, limit);
    std::string out;
    out.reserve(end);
    // Cutting comes before escaping, so no escape is split, and the result may hold more
    // characters than the limit.
    append_controls_escaped(out, text.substr(0, end));
    if (end < text.size()) out += cut_marker(text.size());
    return out;
}

}  // namespace brisvale
