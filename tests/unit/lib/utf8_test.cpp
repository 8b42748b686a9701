/*
 * Feeds lossy_utf8 valid and broken byte strings and compares the exact bytes that come out.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lib/text/utf8.h"

namespace brisvale {
namespace {

TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
    // The literals are split before "b" because a hex escape swallows every hex digit after it,
    // and b is one.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xC3\xA4 text", "plain \xC3\xA4 text"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated three-byte sequence: one mark
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(lossy_utf8(in), out);
}

}  // namespace
}  // namespace brisvale
