#pragma once
// White space as Unicode defines it (the White_Space property), over UTF-8 text.
#include <optional>
#include <string_view>
#include <vector>

namespace brisvale::realmlist {

bool is_white_space(char32_t c);

// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

// The words of `text`, split at runs of white space; no empty words.
std::vector<std::string_view> split_white_space(std::string_view text);

// The first control character of `text` (U+0000 to U+001F, U+007F to U+009F), or none. A line
// break inside a value written as one line of a file would start a line of its own.
std::optional<char32_t> first_control_character(std::string_view text);

}  // namespace brisvale::realmlist
