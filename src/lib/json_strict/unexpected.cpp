#include "lib/json_strict/unexpected.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace brisvale::json_strict::detail {

namespace {

// Decodes one UTF-8 sequence at s[i]; the text has been checked, so it is well formed.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return cp;
}

}  // namespace

// Quoted like a debug print of the text: quote, backslash and control characters escaped.
std::string unexpected_string(std::string_view s) {
    std::string out = "string \"";
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        char32_t cp = next_code_point(s, i);
        switch (cp) {
            case U'\0': out += "\\0"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                } else {
                    out.append(s.substr(start, i - start));
                }
        }
    }
    out += '"';
    return out;
}

std::string unexpected_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }
std::string unexpected_signed(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string unexpected_float(double v) { return fmt::format("floating point `{}`", float_text(v)); }
std::string unexpected_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(v) ? "-" : "";
    double a = std::fabs(v);
    if (a == 0.0) return sign + "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    std::string body;
    if (exp >= 0) {
        auto int_len = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            body = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            body = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    } else {
        body = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }
    return sign + body;
}

std::string invalid_type(std::string_view unexpected, std::string_view expecting) {
    return fmt::format("invalid type: {}, expected {}", unexpected, expecting);
}
std::string invalid_value(std::string_view unexpected, std::string_view expecting) {
    return fmt::format("invalid value: {}, expected {}", unexpected, expecting);
}

}  // namespace brisvale::json_strict::detail
