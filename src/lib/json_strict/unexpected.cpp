/*
 * Builds the wording of JSON type and value errors: the unexpected_ helpers name the kind of value
 * found, and invalid_type and invalid_value join such a phrase with what was expected. Floats pass
 * through float_text, which rearranges the shortest scientific digits into positional notation.
 */
#include "lib/json_strict/unexpected.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "lib/text/debug_quote.h"
#include "lib/text/echo_cut.h"

namespace brisvale::json_strict::detail {

// Cut first, then quoted, so the cut cannot split an escape sequence or lose the closing quote.
std::string unexpected_string(std::string_view s) { return "string " + debug_quoted(cut_to_limit(s)); }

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
    // With no precision given, to_chars yields the shortest digits that read back to the same
    // double, at most 17, so the buffer cannot overflow.
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
    std::string body;
    if (exp >= 0) {
        // 1024 arrives as "1.024e+03": digits "1024", int_len 4, giving "1024.0". 1.5 has int_len
        // 1 and splits into "1.5".
        auto int_len = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            body = digits + std::string(int_len - digits.size(), '0') + ".0";
        } else {
            body = digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    } else {
        // 0.0001 arrives as "1e-04", so three zeros go before the digit.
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
