#include <gtest/gtest.h>

#include <string>

#include "lib/text/echo_cut.h"

namespace brisvale {
namespace {

TEST(CutForEcho, KeepsShortTextsAndCutsLongOnesAtACharacter) {
    const std::string a1024(1024, 'a');
    const std::string euro = "\xE2\x82\xAC";  // one character, three bytes
    std::string euros;
    for (int i = 0; i < 1030; ++i) euros += euro;
    std::string euros_kept;
    for (int i = 0; i < 1024; ++i) euros_kept += euro;
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"empty", "", ""},
        {"short", "C:\\Games\\WoW", "C:\\Games\\WoW"},
        {"exactly the limit", a1024, a1024},
        {"one over", a1024 + "b", a1024 + "\xE2\x80\xA6(cut, 1025 bytes)"},
        {"huge", std::string(10 * 1024 * 1024, 'x'), std::string(1024, 'x') + "\xE2\x80\xA6(cut, 10485760 bytes)"},
        {"multi-byte characters count once", euros, euros_kept + "\xE2\x80\xA6(cut, 3090 bytes)"},
        {"1024 multi-byte characters stay whole", euros_kept, euros_kept},
        {"stray bytes count one each", std::string(1030, '\x80'),
         std::string(1024, '\x80') + "\xE2\x80\xA6(cut, 1030 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(cut_for_echo(c.in), c.out) << c.name;
}

TEST(CutForEcho, NeverSplitsASequenceAtTheCut) {
    // Three ASCII characters then a four-byte one: a limit of 4 keeps it whole, 3 leaves it out.
    const std::string text =
        "abc\xF0\x9F\x98\x80"
        "d";
    EXPECT_EQ(cut_for_echo(text, 4), "abc\xF0\x9F\x98\x80\xE2\x80\xA6(cut, 8 bytes)");
    EXPECT_EQ(cut_for_echo(text, 3), "abc\xE2\x80\xA6(cut, 8 bytes)");
}

}  // namespace
}  // namespace brisvale
