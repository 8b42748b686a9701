/*
 * Splits the header at its slash, then parses each side unless it is "*".
 */
#include "lib/http/content_range.h"

#include "lib/text/parse_u64.h"

namespace brisvale::http {
namespace {

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view header) {
    std::string_view h = skip_blanks(header);
    // The unit must be lower case with a blank straight after it.
    if (h.substr(0, 6) != "bytes ") return std::nullopt;
    h = skip_blanks(h.substr(6));
    auto slash = h.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view span = h.substr(0, slash);
    const std::string_view length = h.substr(slash + 1);
    ContentRange out;
    if (length != "*") {
        out.complete_length = parse_u64(length);
        if (!out.complete_length) return std::nullopt;
    }
    if (span != "*") {
        auto dash = span.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        out.first = parse_u64(span.substr(0, dash));
        if (!out.first) return std::nullopt;
    }
    return out;
}

}  // namespace brisvale::http
