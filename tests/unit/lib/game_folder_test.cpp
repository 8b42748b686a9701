// The first step of every game folder command (the canonical install folder and its failure text)
// and the lossy path text that answers and log lines show.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/game_folder.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

TEST(CanonicalInstallDir, EverySpellingGivesTheResolvedFolder) {
    TempDir dir;
    // Data has to exist for the Game/Data/.. spelling, since resolving looks up a component before
    // stepping back out of it.
    fs::create_directories(dir.path() / "Game" / "Data");
    fs::create_directory_symlink(dir.path() / "Game", dir.path() / "Link");
    const auto want = fs::canonical(dir.path() / "Game");
    const std::string base = dir.path().string();
    for (const std::string& spelling : {base + "/Game", base + "/Game/", base + "//Game//", base + "/./Game",
                                        base + "/Game/Data/..", base + "/Link"}) {
        auto r = canonical_install_dir(spelling);
        ASSERT_TRUE(r.ok()) << spelling << ": " << r.error();
        EXPECT_EQ(r.value(), want) << spelling;
    }
    // A plain file resolves too; the commands' later steps fail on it.
    auto file = dir.write("Game/Wow.exe", "MZ");
    auto plain = canonical_install_dir(file.string());
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value(), fs::canonical(file));
}

// The failure text is the argument as given, then a colon and the system's reason. A trailing
// slash stays, and a leading space is not trimmed: it makes the path a relative one that does not
// exist. An empty argument leaves a text that begins with the colon. Going through a plain file
// gives error 20 instead of 2.
TEST(CanonicalInstallDir, FailureTextHoldsTheArgumentUnchanged) {
    TempDir dir;
    dir.write("file", "x");
    struct Case {
        std::string install_dir;
        std::string text;
    } cases[] = {
        {"", ": No such file or directory (os error 2)"},
        {(dir.path() / "missing").string(),
         (dir.path() / "missing").string() + ": No such file or directory (os error 2)"},
        {(dir.path() / "missing").string() + "/",
         (dir.path() / "missing").string() + "/: No such file or directory (os error 2)"},
        {" " + dir.path().string(), " " + dir.path().string() + ": No such file or directory (os error 2)"},
        {(dir.path() / "file" / "x").string(),
         (dir.path() / "file" / "x").string() + ": Not a directory (os error 20)"},
    };
    for (const auto& c : cases) {
        auto r = canonical_install_dir(c.install_dir);
        ASSERT_FALSE(r.ok()) << c.install_dir;
        EXPECT_EQ(r.error(), c.text);
    }
    // The explicit length keeps the NUL and the b after it; built from the literal alone, the
    // string would end after a. A system call would likewise see only a, hence a reason of its own
    // without an error number.
    auto nul = canonical_install_dir(std::string("a\0b", 3));
    ASSERT_FALSE(nul.ok());
    EXPECT_TRUE(nul.error().ends_with(": file name contained an unexpected NUL byte")) << nul.error();
    // The refusal quotes the argument with its NUL escaped, never the raw byte.
    EXPECT_EQ(nul.error(), "a\\0b: file name contained an unexpected NUL byte");
    // A line feed in the argument comes back as a backslash and an n, so the failure text stays on
    // one line.
    auto line_break = canonical_install_dir((dir.path() / "missing\nline").string());
    ASSERT_FALSE(line_break.ok());
    EXPECT_EQ(line_break.error(),
              (dir.path() / "missing").string() + "\\nline: No such file or directory (os error 2)");
}

// Each longest start of a well-formed sequence becomes one replacement, and a byte that cannot
// start or continue one becomes its own. E2 82 is a valid start cut short, so it gives one. C0 can
// never start a sequence, so C0 AF gives two. After ED the next byte may be at most 9F, so ED A0
// 80 gives three, and after F4 at most 8F, so F4 90 80 80 gives four.
TEST(PathText, InvalidSequencesBecomeReplacementCharacters) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        bool valid;
    } cases[] = {
        {"ascii", "C:/Games/WoW", "C:/Games/WoW", true},
        {"multi_byte_kept", "Spi\xC3\xA9l/\xE4\xB8\xAD/\xF0\x9F\x98\x80", "Spi\xC3\xA9l/\xE4\xB8\xAD/\xF0\x9F\x98\x80",
         true},
        {"lone_byte",
         "a\xFF"
         "b",
         "a" + fffd + "b", false},
        {"truncated_sequence_is_one_replacement", "a\xE2\x82", "a" + fffd, false},
        {"truncated_before_ascii",
         "\xF0\x9F\x98"
         "A",
         fffd + "A", false},
        {"overlong_two_replacements", "\xC0\xAF", fffd + fffd, false},
        {"surrogate_three_replacements", "\xED\xA0\x80", fffd + fffd + fffd, false},
        {"above_unicode", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, false},
        {"empty", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lossy_utf8(c.in), c.out) << c.name;
        // In this table a text is valid exactly when the conversion leaves it unchanged.
        EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.name;
        EXPECT_EQ(path_text(fs::path(c.in)), c.out) << c.name;
    }
}

// A present value is wrapped and quoted, with its inner quotes escaped, so the end of the value
// stays clear in a log line.
TEST(DebugOptional, NoneOrSomeWithTheQuotedText) {
    EXPECT_EQ(debug_optional(std::nullopt), "None");
    EXPECT_EQ(debug_optional(std::string("logon.example")), "Some(\"logon.example\")");
    EXPECT_EQ(debug_optional(std::string("SET locale \"enGB\"")), "Some(\"SET locale \\\"enGB\\\"\")");
}

TEST(CanonicalInstallDir, FailureTextCutsAHugeArgument) {
    // One slash and 10485760 letters make the 10485761 bytes that the marker reports. The text
    // keeps the first 1024 characters, which are the slash and 1023 letters. The shortening
    // affects only the message: the lookup still fails with the system's error for a name that is
    // too long.
    const std::string huge = "/" + std::string(10 * 1024 * 1024, 'g');
    auto r = canonical_install_dir(huge);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "/" + std::string(1023, 'g') + "\u2026(cut, 10485761 bytes): File name too long (os error 36)");
}

}  // namespace
}  // namespace brisvale
