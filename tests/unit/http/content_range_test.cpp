/*
 * Runs parse_content_range over a table of header values and compares the first byte and the
 * complete length it finds; the last byte of the range is not compared.
 */
#include "lib/http/content_range.h"

#include <gtest/gtest.h>

namespace brisvale::http {
namespace {

TEST(ContentRange, FormsOfTheHeader) {
    struct Case {
        const char* header;
        std::optional<std::uint64_t> first;
        std::optional<std::uint64_t> length;
        bool valid;
    };
    const Case cases[] = {
        {"bytes 100-199/1000", 100, 1000, true},
        {"  bytes  0-0/1", 0, 1, true},
        {"bytes 5-9/*", 5, std::nullopt, true},
        {"bytes */1000", std::nullopt, 1000, true},
        {"bytes */*", std::nullopt, std::nullopt, true},
        {"bytes 100-199", std::nullopt, std::nullopt, false},
        {"bytes 100/1000", std::nullopt, std::nullopt, false},
        {"bytes -5-9/10", std::nullopt, std::nullopt, false},
        {"bytes 1-2/", std::nullopt, std::nullopt, false},
        {"items 1-2/10", std::nullopt, std::nullopt, false},
        {"bytes 1-2/99999999999999999999999", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto parsed = parse_content_range(c.header);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!parsed) continue;
        EXPECT_EQ(parsed->first, c.first);
        EXPECT_EQ(parsed->complete_length, c.length);
    }
}

}  // namespace
}  // namespace brisvale::http
