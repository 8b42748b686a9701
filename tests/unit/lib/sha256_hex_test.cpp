/*
 * Pins the text form of digests, how two such texts compare, and the code that system error texts
 * end with.
 */
#include <gtest/gtest.h>

#include "lib/os_error.h"
#include "lib/sha256_hex.h"

namespace brisvale {
namespace {

TEST(Sha256Hex, WritesLowerCaseWithLeadingZeros) {
    // The braces zero the bytes not set below. Byte i fills characters 2i and 2i+1, so byte 31
    // lands at 62.
    Digest d{};
    d[0] = 10;
    d[1] = 255;
    d[31] = 0xAB;
    std::string text = sha256_hex(d);
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.substr(0, 4), "0aff");
    EXPECT_EQ(text.substr(62), "ab");
    for (char c : text) EXPECT_FALSE(c >= 'A' && c <= 'Z');
}

TEST(Sha256Hex, DigestComparisonIgnoresCaseOnly) {
    EXPECT_TRUE(digest_text_equal("0AfF", "0aff"));
    EXPECT_FALSE(digest_text_equal("0aff", "0afe"));
    // The shorter text is a prefix of the longer, so the lengths must count too.
    EXPECT_FALSE(digest_text_equal("0aff", "0aff0"));
}

TEST(OsErrorText, AppendsTheCode) {
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace brisvale
