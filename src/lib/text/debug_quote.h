#pragma once
#include <string>
#include <string_view>

namespace brisvale {

// The text in double quotes with quote, backslash and control characters escaped (\", \\, \n, \r,
// \t, \0, \u{1b}): how error texts show a value and how log lines write a text field.
std::string debug_quoted(std::string_view text);

// Appends `text` with its control characters (U+0000 to U+001F, U+007F to U+009F) escaped as
// debug_quoted writes them; every other byte, a stray one included, as it is, so valid UTF-8
// stays valid.
void append_controls_escaped(std::string& out, std::string_view text);

}  // namespace brisvale
