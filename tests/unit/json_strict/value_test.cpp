// Generic values: numbers by range, strings with escapes, key order and repeated keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "lib/json_strict/json_strict.h"
#include "lib/json_strict/unexpected.h"

namespace brisvale::json_strict {
namespace {

// Parses generic JSON values and checks what is stored: the number kind chosen by range, decoded
// strings, and objects with sorted keys. Most tests go through this helper, which records a
// failure and returns a default value if parsing fails, so the caller carries on. It uses EXPECT
// because ASSERT works only in functions returning void. The last tests check the helpers that
// spell floating-point numbers and strings for error messages.
SortedJson must_parse(std::string_view text) {
    auto r = parse_value(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? r.value() : SortedJson();
}

// Integers that fit keep an integer type; one step outside the range, 2^64 or -2^63 - 1, turns
// into floating point instead of failing. -0 is floating point too, as an integer cannot hold its
// sign.
TEST(Value, NumbersKeepTheirRange) {
    auto v = must_parse(
        "[0, 18446744073709551615, 18446744073709551616, -1, -9223372036854775808, "
        "-9223372036854775809, -0, 1.5, 2e3, 1E-2]");
    ASSERT_EQ(v.size(), 10u);
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_EQ(v[1].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(v[1].is_number_unsigned());
    EXPECT_TRUE(v[2].is_number_float());
    EXPECT_EQ(v[3].get<std::int64_t>(), -1);
    // is_number_integer() is also true for unsigned values, so the second check is what shows that
    // -1 is stored as signed.
    EXPECT_TRUE(v[3].is_number_integer() && !v[3].is_number_unsigned());
    EXPECT_EQ(v[4].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(v[5].is_number_float());
    EXPECT_TRUE(v[6].is_number_float());
    // Comparing with 0.0 would not do, because -0.0 and 0.0 are equal.
    EXPECT_TRUE(std::signbit(v[6].get<double>()));
    EXPECT_DOUBLE_EQ(v[7].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(v[8].get<double>(), 2000.0);
    EXPECT_DOUBLE_EQ(v[9].get<double>(), 0.01);
}

// Too small for a double, the value rounds to zero, whereas 1e400 at the other end is an error.
TEST(Value, TinyNumbersBecomeZeroNotErrors) {
    auto v = must_parse("1e-400");
    EXPECT_EQ(v.get<double>(), 0.0);
}

TEST(Value, StringEscapesAndSurrogatePairs) {
    auto v = must_parse(R"("q\" b\\ s\/ \b\f\n\r\t \u00e9 \ud83d\ude00 \u0000")");
    EXPECT_EQ(v.get<std::string>(),
              std::string("q\" b\\ s/ \b\f\n\r\t \xC3\xA9 \xF0\x9F\x98\x80 ") + std::string(1, '\0'));
}

TEST(Value, RawUtf8IsKept) {
    // The literal is split before the `e`, which would otherwise be read as one more digit of the
    // hex escape.
    auto v = must_parse(
        "\"Gr\xC3\xBC\xC3\x9F"
        "e\"");
    EXPECT_EQ(v.get<std::string>(),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

TEST(Value, ObjectKeysSortedAndLaterRepeatWins) {
    auto v = must_parse(R"({"b": 1, "a": {"x": [true, false, null]}, "b": 2})");
    EXPECT_EQ(v.dump(), R"({"a":{"x":[true,false,null]},"b":2})");
}

TEST(Value, BlanksAroundTheValueAreAllowed) {
    auto v = must_parse(" \r\n\t{ \"a\" : [ 1 , 2 ] } \n");
    EXPECT_EQ(v.dump(), R"({"a":[1,2]})");
}

struct FloatCase {
    double value;
    const char* text;
};

// No exponent is used, however large or small the number, and a whole number gets `.0` so that it
// cannot be mistaken for an integer.
TEST(FloatText, PositionalShortestWithPointZero) {
    const FloatCase cases[] = {
        {1.5, "1.5"},
        {1024.0, "1024.0"},
        {0.1, "0.1"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000.0"},
        {18446744073709551616.0, "18446744073709552000.0"},
        {-0.0, "-0.0"},
        {-123.456, "-123.456"},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::float_text(c.value), c.text) << c.text;
}

TEST(UnexpectedString, EscapesLikeADebugPrint) {
    EXPECT_EQ(detail::unexpected_string("a\"b\\c\nd\te\x01"), "string \"a\\\"b\\\\c\\nd\\te\\u{1}\"");
    EXPECT_EQ(detail::unexpected_string("caf\xC3\xA9"), "string \"caf\xC3\xA9\"");
}

}  // namespace
}  // namespace brisvale::json_strict
