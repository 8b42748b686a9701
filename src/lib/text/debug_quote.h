#pragma once
#include <string>
#include <string_view>

namespace brisvale {

// The text in double quotes with quote, backslash and control characters escaped (\", \\, \n, \r,
// \t, \0, \u{1b}): how error texts show a value and how log lines write a text field.
std::string debug_quoted(std::string_view text);

}  // namespace brisvale
