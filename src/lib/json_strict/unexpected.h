#pragma once
// How a value that was found instead of the expected one is named in an "invalid type" error:
// `string "x"`, `integer `5``, `floating point `1.5``, `boolean `true``, `null`, `sequence`, `map`.
#include <cstdint>
#include <string>
#include <string_view>

namespace brisvale::json_strict::detail {

std::string unexpected_string(std::string_view s);
std::string unexpected_unsigned(std::uint64_t v);
std::string unexpected_signed(std::int64_t v);
std::string unexpected_float(double v);
std::string unexpected_bool(bool v);

// A double written as the shortest text that reads back to it, in plain positional notation
// (never an exponent), with ".0" added when it has no fraction: 1024.0, 0.0001, -0.0.
std::string float_text(double v);

std::string invalid_type(std::string_view unexpected, std::string_view expecting);
std::string invalid_value(std::string_view unexpected, std::string_view expecting);

}  // namespace brisvale::json_strict::detail
