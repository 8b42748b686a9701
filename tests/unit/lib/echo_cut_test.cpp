#include <gtest/gtest.h>

#include <ostream>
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

struct EscapeCase {
    const char* label;
    std::string in;
    std::string out;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.label; }

class CutForEchoEscapes : public ::testing::TestWithParam<EscapeCase> {};

// Control characters come back as escapes, so that an echoed argument can neither end a log line
// nor carry a NUL or a terminal sequence into an error text; everything else stays as it was.
TEST_P(CutForEchoEscapes, ControlCharacters) { EXPECT_EQ(cut_for_echo(GetParam().in), GetParam().out); }

const std::string kMarker = "\xE2\x80\xA6";

INSTANTIATE_TEST_SUITE_P(
    Cases, CutForEchoEscapes,
    ::testing::Values(EscapeCase{"nul", std::string("a\0b", 3), "a\\0b"},
                      EscapeCase{"line_feed_and_carriage_return", "one\r\ntwo", "one\\r\\ntwo"},
                      EscapeCase{"tab", "a\tb", "a\\tb"},
                      EscapeCase{"escape_sequence", "\x1b[31mred\x1b[0m", "\\u{1b}[31mred\\u{1b}[0m"},
                      EscapeCase{"other_c0_characters", "\x01\x1f", "\\u{1}\\u{1f}"},
                      EscapeCase{"delete",
                                 "a\x7f"
                                 "b",
                                 "a\\u{7f}b"},
                      // U+0080 to U+009F: NEL ends a line for some readers, CSI starts a terminal sequence.
                      EscapeCase{"c1_controls",
                                 "a\xC2\x85"
                                 "b\xC2\x9B"
                                 "31m\xC2\x80\xC2\x9F",
                                 "a\\u{85}b\\u{9b}31m\\u{80}\\u{9f}"},
                      EscapeCase{"just_past_the_c1_controls_unchanged", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
                      EscapeCase{"c1_bytes_outside_a_sequence_unchanged", "\x85\x9B", "\x85\x9B"},
                      EscapeCase{"plain_text_unchanged", "C:\\Games\\W\xC3\xB6W \"x\" ~",
                                 "C:\\Games\\W\xC3\xB6W \"x\" ~"},
                      EscapeCase{"next_to_multi_byte_characters", "\xE2\x82\xAC\n\xF0\x9F\x98\x80",
                                 "\xE2\x82\xAC\\n\xF0\x9F\x98\x80"},
                      EscapeCase{"stray_bytes_kept_beside_an_escape", "\x80\x1b\xFF", "\x80\\u{1b}\xFF"},
                      // The cut counts the argument's own characters; only the kept part is escaped, and the
                      // marker gives the argument's whole length.
                      EscapeCase{"cut_and_escaped_together", std::string(1023, 'a') + "\n" + std::string(10, '\0'),
                                 std::string(1023, 'a') + "\\n" + kMarker + "(cut, 1034 bytes)"},
                      EscapeCase{"only_controls_over_the_limit", std::string(1030, '\0'),
                                 [] {
                                     std::string out;
                                     for (int i = 0; i < 1024; ++i) out += "\\0";
                                     return out + kMarker + "(cut, 1030 bytes)";
                                 }()}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace brisvale
