#include "lib/text/debug_quote.h"

#include <cstdint>

#include <fmt/format.h>

namespace brisvale {
namespace {

// Length of the UTF-8 sequence at s[i], or 1 for a byte that does not start a whole sequence
// (such bytes are copied as they are).
std::size_t sequence_length(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// Appends `s` with its control characters escaped; with `quote_marks`, backslash and double
// quote as well.
void append_escaped(std::string& out, std::string_view s, bool quote_marks) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        std::size_t len = sequence_length(s, i, cp);
        switch (cp) {
            case U'\0': out += "\\0"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            default:
                if (quote_marks && (cp == U'\\' || cp == U'"')) {
                    out += '\\';
                    out += static_cast<char>(cp);
                } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                } else {
                    out.append(s.substr(i, len));
                }
        }
        i += len;
    }
}

}  // namespace

std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    append_escaped(out, s, true);
    out += '"';
    return out;
}

void append_controls_escaped(std::string& out, std::string_view text) { append_escaped(out, text, false); }

}  // namespace brisvale
