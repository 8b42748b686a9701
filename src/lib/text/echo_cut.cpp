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

// Byte length of the first `limit` characters of `text`.
std::size_t kept_length(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < limit && end < text.size(); ++characters) {
        end += character_length(text, end);
    }
    return end;
}

std::string cut_marker(std::size_t whole) { return fmt::format("\u2026(cut, {} bytes)", whole); }

// C0 controls and DEL are single bytes below 0x80, which never occur inside a UTF-8 sequence;
// the C1 controls (U+0080 to U+009F: NEL, CSI, …) are the two-byte sequences 0xC2 0x80 to
// 0xC2 0x9F. Escaping those and nothing else never breaks a sequence; a stray 0x80 to 0x9F byte
// is no character at all and stays as it was, as debug_quoted keeps it.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case 0x00: out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", byte);
                } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
                    ++i;
                } else {
                    out += text[i];
                }
        }
    }
}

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
    append_escaped(out, text.substr(0, end));
    if (end < text.size()) out += cut_marker(text.size());
    return out;
}

}  // namespace brisvale
