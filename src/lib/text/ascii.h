#pragma once
// Letter case of the letters A to Z only, as file names, fixed labels and protocol words (header
// names, URL schemes, log levels) are compared. Unlike std::tolower these never depend on the
// process's locale, so a byte of a UTF-8 sequence is never changed.
#include <string>
#include <string_view>

namespace brisvale {

// `c` with A to Z taken to a to z; every other byte as it is.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` with A to Z taken to a to z; every other byte as it is.
std::string ascii_lower(std::string_view text);

// Same length and equal once A to Z are taken as a to z; no other folding.
bool ascii_iequal(std::string_view a, std::string_view b);

// `text` begins with `prefix`, A to Z taken as a to z.
bool ascii_istarts_with(std::string_view text, std::string_view prefix);

}  // namespace brisvale
