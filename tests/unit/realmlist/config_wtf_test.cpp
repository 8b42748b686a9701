/*
 * Checks how the locale line in an install's WTF/Config.wtf is rewritten, from the line rules up
 * to the command that answers JSON. Tests that touch the disk build an install in a TempDir, call
 * config_wtf_set_locale on its root and check the answer, the text on disk or the names left
 * behind. The answer is true for written, false for nothing to do, and an error for refused or
 * failed. The new text goes to a temporary file first, so a failure has to leave the old text
 * whole and a success has to leave no temporary file.
 */
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "commands/realmlist/config_wtf.h"
#include "commands/realmlist/realmlist_commands.h"
#include "support/case_name.h"
#include "support/names_in.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::realmlist {
namespace {

namespace fs = std::filesystem;

// One row of the edit table: before goes into Config.wtf, the edit runs once with locale, and
// after is what the file must hold. When written is false, after is ignored and the file must
// still equal before.
struct EditCase {
    const char* name;
    std::string before;
    const char* locale;
    bool written;  // false: already set, nothing written
    std::string after;
};

class ConfigWtfEdit : public ::testing::TestWithParam<EditCase> {};

// Runs the whole command on a real file so that each case also checks what reaches the disk and
// that no temporary file is left behind.
TEST_P(ConfigWtfEdit, RewritesOnlyTheLocaleLine) {
    const EditCase& c = GetParam();
    TempDir dir;
    dir.write("WTF/Config.wtf", c.before);
    auto r = config_wtf_set_locale(dir.path().string(), c.locale);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value(), c.written);
    EXPECT_EQ(dir.read("WTF/Config.wtf"), c.written ? c.after : c.before);
    EXPECT_FALSE(fs::exists(dir.path() / "WTF" / "Config.wtf.brisvale-tmp"));
}

// A line matches when, past leading blanks, it starts with SET, one space and locale in any letter
// case; a tab after SET is no match, so a new line is appended. The first match is replaced and
// later ones stay. A line that differs from the target only by leading blanks counts as set, but a
// trailing blank causes a rewrite. A replaced line keeps its ending, even a missing one. An append
// first closes an unfinished last line, in the file's own style: SET b "2" gains \r\n before the
// new line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigWtfEdit,
    ::testing::Values(
        EditCase{"crlf_third_line_replaced", "SET a \"1\"\r\nSET b \"2\"\r\nSET locale \"deDE\"\r\nSET c \"3\"\r\n",
                 "enGB", true, "SET a \"1\"\r\nSET b \"2\"\r\nSET locale \"enGB\"\r\nSET c \"3\"\r\n"},
        EditCase{"leading_tabs_dropped", "x\n\t\tset LOCALE \"deDE\"\n", "frFR", true, "x\nSET locale \"frFR\"\n"},
        EditCase{"already_set", "a\nSET locale \"enGB\"\n", "enGB", false, ""},
        EditCase{"already_set_after_blanks", "  SET locale \"enGB\"\n", "enGB", false, ""},
        EditCase{"trailing_blank_rewritten", "SET locale \"enGB\" \n", "enGB", true, "SET locale \"enGB\"\n"},
        EditCase{"only_first_of_two_lines", "SET locale \"deDE\"\nSET locale \"frFR\"\n", "enUS", true,
                 "SET locale \"enUS\"\nSET locale \"frFR\"\n"},
        EditCase{"unquoted_value_replaced", "SET locale deDE\n", "enGB", true, "SET locale \"enGB\"\n"},
        EditCase{"tab_after_set_is_no_match", "SET\tlocale \"deDE\"\n", "enGB", true,
                 "SET\tlocale \"deDE\"\nSET locale \"enGB\"\n"},
        EditCase{"empty_file", "", "enGB", true, "SET locale \"enGB\"\n"},
        EditCase{"last_line_without_feed_appended_after", "SET a \"1\"", "enGB", true,
                 "SET a \"1\"\nSET locale \"enGB\"\n"},
        EditCase{"crlf_style_appended", "SET a \"1\"\r\nSET b \"2\"", "koKR", true,
                 "SET a \"1\"\r\nSET b \"2\"\r\nSET locale \"koKR\"\r\n"},
        EditCase{"last_line_locale_without_ending", "a\nSET locale \"deDE\"", "zhTW", true, "a\nSET locale \"zhTW\""},
        EditCase{"lone_carriage_return_is_content", "a\rSET locale \"deDE\"\n", "enGB", true,
                 "a\rSET locale \"deDE\"\nSET locale \"enGB\"\n"}),
    test::RowName());

TEST(ConfigWtf, LocaleCheckForTheLog) {
    // The third line matches, so the count is 3, the match included, and the deDE line is not
    // reached. The returned text has lost its leading blanks and its carriage return.
    auto check = find_locale_line("a\nb\n  SET locale \"enGB\"\r\nSET locale \"deDE\"\n");
    EXPECT_EQ(check.line, "SET locale \"enGB\"");
    EXPECT_EQ(check.lines_scanned, 3u);
    // Without a match the count covers the whole text, and the unfinished last line b counts too.
    auto none = find_locale_line("a\nb");
    EXPECT_EQ(none.line, std::nullopt);
    EXPECT_EQ(none.lines_scanned, 2u);
    EXPECT_EQ(find_locale_line("").lines_scanned, 0u);
    EXPECT_EQ(find_locale_line("SET locale \"enGB\"\r").line, "SET locale \"enGB\"");
}

// A missing file is an answer, not an error: ok with false, the same value as for a locale already
// set, so a caller can't tell the two apart. The first call runs without the WTF folder, the
// second with the folder but no file.
TEST(ConfigWtf, MissingFileIsNotCreated) {
    TempDir dir;
    auto no_wtf = config_wtf_set_locale(dir.path().string(), "enGB");
    ASSERT_TRUE(no_wtf.ok());
    EXPECT_FALSE(no_wtf.value());
    fs::create_directories(dir.path() / "WTF");
    auto no_file = config_wtf_set_locale(dir.path().string(), "enGB");
    ASSERT_TRUE(no_file.ok());
    EXPECT_FALSE(no_file.value());
    EXPECT_TRUE(fs::is_empty(dir.path() / "WTF"));
}

TEST(ConfigWtf, RefusedLocaleLeavesTheFileAlone) {
    TempDir dir;
    dir.write("WTF/Config.wtf", "SET locale \"deDE\"\n");
    // Messages carry the resolved path, so the expected one starts from canonical; with a
    // temporary folder reached through a link the two would differ.
    std::string path = (fs::canonical(dir.path()) / "WTF" / "Config.wtf").string();
    for (const char* locale : {"engb", "enGB ", "xxXX", ""}) {
        auto r = config_wtf_set_locale(dir.path().string(), locale);
        ASSERT_FALSE(r.ok()) << locale;
        // The prefix is the fixed text of RealmlistErrorKind::WriteFailed, which the realm-list
        // writer uses too. That is why it names realmlist.wtf while the path names Config.wtf.
        EXPECT_EQ(r.error().message(),
                  "couldn't write realmlist.wtf: " + path + ": refusing to write unknown locale '" + locale + "'");
    }
    EXPECT_EQ(dir.read("WTF/Config.wtf"), "SET locale \"deDE\"\n");
}

TEST(ConfigWtf, UnreadableFileIsReportedAndKept) {
    TempDir dir;
    // Only the root is resolved, because canonical fails on a path that doesn't exist and WTF is
    // not there yet.
    std::string path = (fs::canonical(dir.path()) / "WTF" / "Config.wtf").string();
    // The byte 0xFF occurs nowhere in valid UTF-8. The file is refused as a whole, although its
    // locale line could be read.
    dir.write("WTF/Config.wtf", "SET locale \"deDE\"\n\xFF\n");
    auto not_utf8 = config_wtf_set_locale(dir.path().string(), "enGB");
    ASSERT_FALSE(not_utf8.ok());
    EXPECT_EQ(not_utf8.error().message(),
              "couldn't write realmlist.wtf: " + path + ": stream did not contain valid UTF-8");
    EXPECT_EQ(dir.read("WTF/Config.wtf"), "SET locale \"deDE\"\n\xFF\n");

    fs::remove(dir.path() / "WTF" / "Config.wtf");
    // A folder under the file's name is not taken for a missing file: it gives an error instead of
    // ok with false.
    fs::create_directories(dir.path() / "WTF" / "Config.wtf");
    auto folder = config_wtf_set_locale(dir.path().string(), "enGB");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message(), "couldn't write realmlist.wtf: " + path + ": Is a directory (os error 21)");
}

// The temporary file cannot be written (a folder already holds its name): the old Config.wtf
// stays exactly as it was.
TEST(ConfigWtf, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    dir.write("WTF/Config.wtf", "SET locale \"deDE\"\n");
    // The inner folder keeps this one non-empty, so a plain remove of a leftover temporary file
    // can't clear it away.
    fs::create_directories(dir.path() / "WTF" / "Config.wtf.brisvale-tmp" / "blocker");
    auto r = config_wtf_set_locale(dir.path().string(), "enGB");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message().starts_with("couldn't write realmlist.wtf: ")) << r.error().message();
    EXPECT_EQ(dir.read("WTF/Config.wtf"), "SET locale \"deDE\"\n");
}

TEST(ConfigWtf, KeepsTheFileModeAndLeavesNoTemporaryFile) {
    TempDir dir;
    auto file = dir.write("WTF/Config.wtf", "SET locale \"deDE\"\n");
    // Owner-only bits are narrower than the usual default for new files, so a replacement that
    // didn't copy them would show up below.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // A leftover temporary file must neither block the write nor leak its text into the result.
    dir.write("WTF/Config.wtf.brisvale-tmp", "stale text from an interrupted run");
    auto r = config_wtf_set_locale(dir.path().string(), "ruRU");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value());
    EXPECT_EQ(dir.read("WTF/Config.wtf"), "SET locale \"ruRU\"\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir.path() / "WTF" / "Config.wtf.brisvale-tmp"));
}

// A Config.wtf the player made a link (one settings file shared by two installs) stays a link:
// the file it leads to gets the new text, and the temporary file lies beside that file.
TEST(ConfigWtf, WriteGoesThroughALinkAndKeepsIt) {
    TempDir dir;
    dir.write("shared/Config-main.wtf", "SET locale \"deDE\"\n");
    fs::create_directories(dir.path() / "WTF");
    const auto link = dir.path() / "WTF" / "Config.wtf";
    fs::create_symlink("../shared/Config-main.wtf", link);

    auto r = config_wtf_set_locale(dir.path().string(), "frFR");

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r.value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../shared/Config-main.wtf");
    EXPECT_EQ(dir.read("shared/Config-main.wtf"), "SET locale \"frFR\"\n");
    // The temporary file was made in this folder, so this is where a forgotten one would show.
    EXPECT_EQ(test::names_in(dir.path() / "shared"), std::set<std::string>{"Config-main.wtf"});
    EXPECT_EQ(test::names_in(dir.path() / "WTF"), std::set<std::string>{"Config.wtf"});
}

// The file a Config.wtf link leads to may have a name of up to 255 bytes: the temporary file
// written beside it keeps only as much of that name as leaves room for its own ending.
TEST(ConfigWtf, WriteGoesThroughALinkToAFileWithALongName) {
    TempDir dir;
    // 251 + 4 = 255 bytes, the usual limit for one name on Linux. With the whole name kept, the 13
    // bytes of .brisvale-tmp would make 268 and the temporary file could not be created.
    const std::string long_name = std::string(251, 'c') + ".wtf";
    dir.write("shared/" + long_name, "SET locale \"deDE\"\n");
    fs::create_directories(dir.path() / "WTF");
    fs::create_symlink("../shared/" + long_name, dir.path() / "WTF" / "Config.wtf");

    auto r = config_wtf_set_locale(dir.path().string(), "frFR");

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r.value());
    EXPECT_EQ(dir.read("shared/" + long_name), "SET locale \"frFR\"\n");
    EXPECT_EQ(test::names_in(dir.path() / "shared"), std::set<std::string>{long_name});
}

// A Config.wtf that is a link to no file is a missing Config.wtf: nothing to change, nothing is
// created at either end, and the link stays.
TEST(ConfigWtf, ALinkToNoFileIsAMissingFile) {
    TempDir dir;
    fs::create_directories(dir.path() / "shared");
    fs::create_directories(dir.path() / "WTF");
    const auto link = dir.path() / "WTF" / "Config.wtf";
    fs::create_symlink("../shared/Config-main.wtf", link);

    auto r = config_wtf_set_locale(dir.path().string(), "frFR");

    ASSERT_TRUE(r.ok()) << r.error().message();
    // realmlist_write differs here: it creates the file that such a link leads to.
    EXPECT_FALSE(r.value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(dir.path() / "shared"));
    EXPECT_EQ(test::names_in(dir.path() / "WTF"), std::set<std::string>{"Config.wtf"});
}

TEST(ConfigWtf, CommandAnswersABoolean) {
    TempDir dir;
    dir.write("WTF/Config.wtf", "SET locale \"deDE\"\n");
    test::SilentApp app;
    // Goes through the command instead of the plain function, so argument decoding and the JSON
    // answer are covered too.
    auto call = [&](Json payload) {
        return config_wtf_set_locale_command(CommandArgs("config_wtf_set_locale",
                                                         CommandPayload::json(std::move(payload))),
                                             app);
    };
    auto first = call({{"installDir", dir.path().string()}, {"locale", "enGB"}});
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), Json(true));
    auto again = call({{"installDir", dir.path().string()}, {"locale", "enGB"}});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), Json(false));
    auto no_locale = call({{"installDir", dir.path().string()}});
    ASSERT_FALSE(no_locale.ok());
    EXPECT_EQ(no_locale.error(),
              "invalid args `locale` for command `config_wtf_set_locale`: command config_wtf_set_locale missing "
              "required key locale");
}

}  // namespace
}  // namespace brisvale::realmlist
