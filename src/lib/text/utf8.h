#pragma once
#include <string>
#include <string_view>

namespace brisvale {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD (one per maximal invalid part).
std::string lossy_utf8(std::string_view text);

}  // namespace brisvale
