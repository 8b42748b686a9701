#include <gtest/gtest.h>

#include "lib/text/debug_quote.h"

namespace brisvale {
namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\Games", "\"C:\\\\Games\""},
        {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
        {std::string("nul\0x", 5), "\"nul\\0x\""},
        {"\x1b[0m", "\"\\u{1b}[0m\""},
        {"\x7f", "\"\\u{7f}\""},
        {"Zo\xc3\xab", "\"Zo\xc3\xab\""},  // UTF-8 letters stay as they are
        {"\xc2\x85", "\"\\u{85}\""},       // a C1 control is escaped
        {"bad\xff"
         "byte",
         "\"bad\xff"
         "byte\""},                          // a stray byte is copied, not dropped
        {"cut\xe2\x82", "\"cut\xe2\x82\""},  // a truncated sequence is copied
    };
    for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brisvale
