/*
 * Decides by scheme and by a scan of the bytes whether an address may be opened. Text without a
 * well-formed scheme gives an empty one, which the check refuses whatever the permitted list
 * holds.
 */
#include "platform/opener_policy.h"

#include <algorithm>

#include <fmt/format.h>

#include "lib/text/ascii.h"
#include "lib/text/echo_cut.h"

namespace brisvale::platform {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The result is in lower case, so "MailTo:x" gives "mailto" and compares equal to a lower-case
// list entry; "1a:x" and ":x" give empty text.
std::string url_scheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return {};
        scheme.push_back(ascii_lower(c));
    }
    return scheme;
}

Status<std::string> check_openable_url(std::string_view url, std::span<const std::string> permitted_schemes) {
    const std::string scheme = url_scheme(url);
    // Blanks and control characters have no place in an address; a handler could split on them.
    bool control = std::any_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would wrongly count as
        // control characters without this cast.
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7f;
    });
    if (scheme.empty() || control ||
        std::find(permitted_schemes.begin(), permitted_schemes.end(), scheme) == permitted_schemes.end()) {
        return Err(fmt::format("Not allowed to open url {}: only http, https, mailto and tel addresses may be opened",
                               cut_for_echo(url)));
    }
    return ok_unit;
}

}  // namespace brisvale::platform
