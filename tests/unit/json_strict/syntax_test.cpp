// Syntax errors of the generic reader: each fault's text and the line and column it points at.
#include <gtest/gtest.h>

#include <string>

#include "lib/json_strict/json_strict.h"
#include "support/case_name.h"

namespace brisvale::json_strict {
namespace {

// Gives malformed text to parse_value and compares the complete error message, then checks how
// nesting depth is limited and how JsonError builds its text. The table rows share one test body
// that parses the input, requires failure and compares the message. Columns count bytes already
// read on the current line, so they start at 0 and a fault usually points at the last byte read.
// The depth tests build their input from repeated brackets and derive the expected column from the
// same counts.
struct SyntaxCase {
    const char* name;
    std::string input;
    std::string message;
};

class SyntaxError : public ::testing::TestWithParam<SyntaxCase> {};

// ASSERT_FALSE must come first: if the input is accepted there is no error to read, and the test
// stops there.
TEST_P(SyntaxError, ReportsTextAndPosition) {
    const auto& c = GetParam();
    auto r = parse_value(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error().message(), c.message) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyntaxError,
    ::testing::Values(
        SyntaxCase{"empty_body", "", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"single_line_feed", "\n", "EOF while parsing a value at line 2 column 0"},
        SyntaxCase{"blanks_only", " \t\r\n  ", "EOF while parsing a value at line 2 column 2"},
        SyntaxCase{"html_page", "<html><body>502</body></html>", "expected value at line 1 column 1"},
        SyntaxCase{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        SyntaxCase{"second_value", "{} x", "trailing characters at line 1 column 4"},
        SyntaxCase{"second_value_next_line", "[1]\n[2]", "trailing characters at line 2 column 1"},
        SyntaxCase{"trailing_comma_list", "[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"trailing_comma_object", "{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"missing_list_comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"missing_colon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"missing_object_comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"number_key", "{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"object_cut_off", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{"object_cut_after_key", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        SyntaxCase{"list_cut_off", "[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"list_cut_after_comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"string_cut_off", "\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"unknown_escape", "\"a\\qb\"", "invalid escape at line 1 column 4"},
        SyntaxCase{"bad_hex_escape", "\"a\\u12G4\"", "invalid escape at line 1 column 8"},
        SyntaxCase{"hex_escape_cut_off", "\"a\\u12", "EOF while parsing a string at line 1 column 6"},
        SyntaxCase{"raw_tab_in_string", "\"a\tb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        SyntaxCase{"raw_line_feed_in_string", "\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        SyntaxCase{"lone_trailing_surrogate", "\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        SyntaxCase{"leading_surrogate_then_text", "\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        SyntaxCase{"leading_surrogate_then_letter", "\"\\uD800\\u0041\"",
                   "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{"invalid_utf8_in_string", "\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        SyntaxCase{"leading_zero", "01", "invalid number at line 1 column 2"},
        SyntaxCase{"bare_minus", "-", "EOF while parsing a value at line 1 column 1"},
        SyntaxCase{"minus_letter", "-a", "invalid number at line 1 column 2"},
        SyntaxCase{"fraction_cut_off", "1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"fraction_without_digits", "1.x", "invalid number at line 1 column 3"},
        SyntaxCase{"exponent_cut_off", "1e", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"exponent_without_digits", "1e+x", "invalid number at line 1 column 4"},
        SyntaxCase{"number_too_large", "1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"literal_cut_off", "tru", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"literal_misspelt", "nulL", "expected ident at line 1 column 4"},
        SyntaxCase{"single_quotes", "['a']", "expected value at line 1 column 2"},
        SyntaxCase{"fault_on_third_line", "{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"}),
    test::RowName());

// The deepest nesting accepted when no limit is passed; the next test adds one more level.
TEST(Depth, AllowsOneHundredTwentySevenLevels) {
    std::string doc = std::string(127, '[') + std::string(127, ']');
    auto r = parse_value(doc);
    ASSERT_TRUE(r.ok()) << r.error().message();
}

// Objects and lists count towards the same limit: 64 lists, one object and 63 more lists make 128
// levels. The column is 64 brackets plus 5 characters of `{"a":` plus 63 brackets, 132 in all. The
// brackets are balanced, so depth is the sole fault.
TEST(Depth, RefusesTheOneHundredTwentyEighthLevelAtItsBracket) {
    std::string doc =
        std::string(64, '[') + "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}" + std::string(64, ']');
    auto r = parse_value(doc);
    ASSERT_FALSE(r.ok());
    // The 128th opening bracket is the 63rd after `{"a":` (69 characters in).
    EXPECT_EQ(r.error().message(), "recursion limit exceeded at line 1 column " + std::to_string(64 + 5 + 63));
}

// A limit of n allows n - 1 levels: with 3, two nested lists pass and the third bracket fails at
// column 3. The default behaves like 128 in the same way.
TEST(Depth, LimitCanBeChosen) {
    EXPECT_TRUE(parse_value("[[]]", 3).ok());
    auto r = parse_value("[[[]]]", 3);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "recursion limit exceeded at line 1 column 3");
}

// Without a line number the position is left off, but column 0 on a real line is still printed,
// since faults right after a line feed are placed there.
TEST(ErrorText, WithoutPositionIsTheBareDescription) {
    EXPECT_EQ(JsonError{"missing field `x`"}.message(), "missing field `x`");
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ((JsonError{"expected value", 3, 0}.message()), "expected value at line 3 column 0");
}

}  // namespace
}  // namespace brisvale::json_strict
