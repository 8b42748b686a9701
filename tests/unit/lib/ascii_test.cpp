/*
 * Checks the case helpers that treat only A to Z and a to z as letters, so that UTF-8 text passes
 * through them byte for byte. Lowercasing is tried on whole strings and on single characters.
 * Equality and prefix checks run over tables whose case names appear in a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/text/ascii.h"

namespace brisvale {
namespace {

// "Ä" and "ı" as UTF-8: bytes from 0x80 up, which no ASCII folding may touch.
const std::string kUmlaut = "\xC3\x84";
const std::string kDotless = "\xC4\xB1";

TEST(AsciiLower, FoldsOnlyAToZ) {
    EXPECT_EQ(ascii_lower("Content-TYPE: Text/HTML"), "content-type: text/html");
    // Setting bit 0x20 without a range check would turn @ (0x40) into ` (0x60) and [ (0x5B) into {
    // (0x7B).
    EXPECT_EQ(ascii_lower("@[`{"), "@[`{");  // the neighbours of A, Z, a and z
    EXPECT_EQ(ascii_lower(""), "");
    EXPECT_EQ(ascii_lower("DATA/" + kUmlaut + "BC/" + kDotless), "data/" + kUmlaut + "bc/" + kDotless);
    EXPECT_EQ(ascii_lower('Q'), 'q');
    EXPECT_EQ(ascii_lower('q'), 'q');
    // Where char is signed this byte is negative, and a Latin-1 folding would make it 0xE3.
    EXPECT_EQ(ascii_lower('\xC3'), '\xC3');
}

TEST(AsciiIequal, IgnoresTheCaseOfAToZAndNothingElse) {
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"same", "Location", "Location", true},
        {"case differs", "set-cookie", "Set-Cookie", true},
        {"both empty", "", "", true},
        {"lengths differ", "Content-Type", "Content-Type2", false},
        {"letters differ", "info", "inch", false},
        {"not folded beyond ascii", kUmlaut, "\xC3\xA4", false},
        {"bytes from 0x80 compared as they are", "a" + kUmlaut, "A" + kUmlaut, true},
        {"at sign is no letter", "@", "`", false},
    };
    // The umlaut pair, C3 84 and C3 A4, differs only by 0x20 in its last byte, just as A and a do,
    // yet must stay unequal.
    for (const auto& c : cases) {
        EXPECT_EQ(ascii_iequal(c.a, c.b), c.equal) << c.name;
        // Swapping puts the longer text first, so a comparison that stops at the end of one
        // particular side is caught.
        EXPECT_EQ(ascii_iequal(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

TEST(AsciiIstartsWith, ComparesThePrefixIgnoringCase) {
    struct Case {
        const char* name;
        std::string text;
        std::string prefix;
        bool starts;
    } cases[] = {
        {"same case", "https://example.test", "https://", true},
        {"other case", "HTTPS://example.test", "https://", true},
        {"whole text", "HTTP/", "http/", true},
        {"empty prefix", "anything", "", true},
        {"text shorter than prefix", "http", "http://", false},
        {"differs", "ftp://x", "http://", false},
        {"empty text", "", "x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_istarts_with(c.text, c.prefix), c.starts) << c.name;
}

}  // namespace
}  // namespace brisvale
