/*
 * Runs parse_u64 over a table of texts and compares the whole optional, so a refused text has to
 * come back as nothing; a zero or a partly read number fails its row.
 */
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "lib/text/parse_u64.h"
#include "support/case_name.h"

namespace brisvale {
namespace {

struct NumberCase {
    const char* name;
    std::string text;
    std::optional<std::uint64_t> value;  // nothing: refused
};

// GoogleTest finds this through the argument's namespace, so it must stay beside NumberCase. A
// failing row then shows its text in quotes, where a blank can be seen.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseU64 : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseU64, TakesOnlyTheWholeTextAsDigits) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(parse_u64(c.text), c.value) << '"' << c.text << '"';
}

// The nul row passes its length of 3: a string made from the literal alone would stop at the nul,
// hold "1" and be a valid number.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseU64,
    ::testing::Values(NumberCase{"zero", "0", 0}, NumberCase{"plain", "30000", 30000},
                      NumberCase{"leading_zeros", "007", 7}, NumberCase{"largest", "18446744073709551615", UINT64_MAX},
                      NumberCase{"one_past_the_largest", "18446744073709551616", std::nullopt},
                      NumberCase{"empty", "", std::nullopt}, NumberCase{"plus_sign", "+5", std::nullopt},
                      NumberCase{"minus_sign", "-5", std::nullopt}, NumberCase{"blank_before", " 5", std::nullopt},
                      NumberCase{"blank_after", "5 ", std::nullopt}, NumberCase{"letters_after", "12a", std::nullopt},
                      NumberCase{"hexadecimal", "0x10", std::nullopt},
                      NumberCase{"digits_beyond_ascii", "\xD9\xA1", std::nullopt},
                      NumberCase{"decimal_point", "1.0", std::nullopt},
                      NumberCase{"nul_inside", std::string("1\0002", 3), std::nullopt}),
    test::RowName());

}  // namespace
}  // namespace brisvale
