/*
 * Covers the realm list from parsing one file's text, through reading and writing the locales of
 * an install, to the two commands that answer JSON. Reading finds the locale folders under Data,
 * parses the realmlist.wtf in each and reports a server only when they all agree. Writing puts one
 * line into the file of every locale, in name order, and stops at the first failure. The fixture
 * supplies an install with an empty Data folder; tests add locales and check the result, the files
 * on disk and the names left beside them.
 */
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/realmlist/realmlist.h"
#include "commands/realmlist/realmlist_commands.h"
#include "commands/realmlist/realmlist_parse.h"
#include "support/case_name.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::realmlist {
namespace {

namespace fs = std::filesystem;

// text is the whole content of a realmlist.wtf, and nullopt as the server means that none is
// found.
struct ParseCase {
    const char* name;
    std::string text;
    std::optional<std::string> server;
};

class ParseRealmlist : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRealmlist, FindsTheServer) { EXPECT_EQ(parse_realmlist_server(GetParam().text), GetParam().server); }

// Lines are split into words at white space, Unicode's included: U+00A0 and U+3000 separate words
// in one row. A line whose first word isn't set, such as a comment or setx, is passed over, and so
// is set portal eu. The first set realmlist line ends the search even without a server, so a later
// late.example is not found; a lone set ends it as well. The server is the third word as it
// stands, quotes included. A byte order mark sticks to set and spoils the match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRealmlist,
    ::testing::Values(
        ParseCase{"plain", "set realmlist logon.example.org\n", "logon.example.org"},
        ParseCase{"any_case", "SET RealmList A\r\n", "A"},
        ParseCase{"comment_portal_and_extra_words",
                  "# set realmlist old.example\nset portal eu\n   set realmlist\tlogon.example extra\n",
                  "logon.example"},
        ParseCase{"search_stops_at_set_realmlist_without_server", "set realmlist\nset realmlist late.example\n",
                  std::nullopt},
        ParseCase{"search_stops_at_lone_set", "set\nset realmlist late.example\n", std::nullopt},
        ParseCase{"quotes_kept", "set realmlist \"quoted.example\"\n", "\"quoted.example\""},
        ParseCase{"byte_order_mark_is_not_white_space", "\xEF\xBB\xBFset realmlist bom.example\n", std::nullopt},
        ParseCase{"unicode_white_space_separates", "set\xC2\xA0realmlist\xE3\x80\x80wide.example\n", "wide.example"},
        ParseCase{"setx_is_not_set", "setx realmlist a\nset realmlist b", "b"}, ParseCase{"empty", "", std::nullopt}),
    test::RowName());

// Holds one install per test. Data exists from the start but has no locale in it, which by itself
// makes realmlist_read fail, so a test that wants a result calls locale() first.
class Realmlist : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "Data");
        // canonical needs the folder to exist. Results carry resolved paths, so the expected ones
        // are built from root_, while install() passes the path unresolved.
        root_ = fs::canonical(dir_.path());
    }
    // Without content the folder is made and the file is left out, which gives a locale that names
    // no server.
    void locale(const std::string& name, const std::optional<std::string>& content = std::nullopt) {
        fs::create_directories(dir_.path() / "Data" / name);
        if (content) dir_.write("Data/" + name + "/realmlist.wtf", *content);
    }
    std::string file_of(const std::string& name) const { return (root_ / "Data" / name / "realmlist.wtf").string(); }
    std::string install() const { return dir_.path().string(); }

    TempDir dir_;
    fs::path root_;
};

TEST_F(Realmlist, LocalesThatAgree) {
    // The folders are made out of order and the result must still be sorted. The text of enGB
    // differs from the others in case and line ending: agreement is judged by the parsed server,
    // not by the bytes.
    locale("enUS", "set realmlist A\n");
    locale("deDE", "set realmlist A\n");
    locale("enGB", "SET RealmList A\r\n");
    auto info = realmlist_read(install());
    ASSERT_TRUE(info.ok()) << info.error().message();
    EXPECT_EQ(info->locales, (std::vector<std::string>{"deDE", "enGB", "enUS"}));
    EXPECT_EQ(info->server, "A");
    EXPECT_EQ(info->paths, (std::vector<std::string>{file_of("deDE"), file_of("enGB"), file_of("enUS")}));
    Json expected = {{"locales", {"deDE", "enGB", "enUS"}},
                     {"server", "A"},
                     {"paths", {file_of("deDE"), file_of("enGB"), file_of("enUS")}}};
    EXPECT_EQ(info->to_json().dump(), expected.dump());
}

TEST_F(Realmlist, LocalesThatDisagreeOrNameNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> de, en;
    };
    // A locale without a usable file still has a say: A beside a missing or non-UTF-8 file gives
    // no server. An unreadable file is no error for the call as a whole.
    for (const auto& c : {Case{"different_servers", "set realmlist A\n", "set realmlist B\n"},
                          Case{"one_missing_file", "set realmlist A\n", std::nullopt},
                          Case{"one_not_utf8", "set realmlist A\n", "set realmlist A\xFF\n"},
                          Case{"no_files_at_all", std::nullopt, std::nullopt}}) {
        // Each row needs its own install, because files from the row before would change the
        // outcome.
        TempDir dir;
        fs::create_directories(dir.path() / "Data" / "deDE");
        fs::create_directories(dir.path() / "Data" / "enGB");
        if (c.de) dir.write("Data/deDE/realmlist.wtf", *c.de);
        if (c.en) dir.write("Data/enGB/realmlist.wtf", *c.en);
        auto info = realmlist_read(dir.path().string());
        ASSERT_TRUE(info.ok()) << c.name;
        EXPECT_EQ(info->server, std::nullopt) << c.name;
        EXPECT_EQ(info->paths.size(), 2u) << c.name << ": every locale has its path, readable or not";
        EXPECT_EQ(info->to_json()["server"], Json(nullptr)) << c.name;
    }
}

TEST_F(Realmlist, OnlyFourLetterFoldersAreLocales) {
    locale("enGB", "set realmlist A\n");
    dir_.write("Data/frFR", "a plain file");
    // Each name breaks the four-letter rule, by its length or by a digit or underscore among its
    // four characters.
    for (const char* other : {"enGB.old", "en_G", "Interface", "Fonts", "abc", "ab1d"}) {
        fs::create_directories(dir_.path() / "Data" / other);
    }
    // ENGB leads to the same folder as enGB and is still listed under its own name, ahead of it
    // because capitals sort first. This needs a file system that tells upper and lower case apart.
    fs::create_directory_symlink(dir_.path() / "Data" / "enGB", dir_.path() / "Data" / "ENGB");
    // The name fits, but there is no folder behind the link, so it is left out.
    fs::create_directory_symlink(dir_.path() / "nowhere", dir_.path() / "Data" / "xxXX");
    auto info = realmlist_read(install());
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->locales, (std::vector<std::string>{"ENGB", "enGB"}))
        << "a link to a folder counts, a broken one not";
    EXPECT_EQ(info->server, "A");
}

TEST_F(Realmlist, ReadFailures) {
    auto missing = realmlist_read((dir_.path() / "nowhere").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(),
              "install folder not found or inaccessible: " + (dir_.path() / "nowhere").string() +
                  ": No such file or directory (os error 2)");

    // Data exists but is empty at this point, so this call has to come before Data is removed
    // below.
    auto no_locale = realmlist_read(install());
    ASSERT_FALSE(no_locale.ok());
    EXPECT_EQ(no_locale.error().message(), "no `Data/<locale>/` folder in install \u2014 is this a Cataclysm install?");

    fs::remove(dir_.path() / "Data");
    auto no_data = realmlist_read(install());
    ASSERT_FALSE(no_data.ok());
    // The detail starts with Data/ instead of the install path, which tells a missing Data from a
    // missing install.
    EXPECT_EQ(no_data.error().message(),
              "install folder not found or inaccessible: Data/ missing: No such file or directory (os error 2)");
}

TEST_F(Realmlist, WriteTrimsAndAnswersWhatItWrote) {
    locale("enGB", "set realmlist old\n");
    locale("deDE");
    // Trimming comes before the check for control characters; in the other order this \r\n would
    // be refused.
    auto info = realmlist_write(install(), "  logon.example.org \r\n");
    ASSERT_TRUE(info.ok()) << info.error().message();
    EXPECT_EQ(info->server, "logon.example.org");
    EXPECT_EQ(info->locales, (std::vector<std::string>{"deDE", "enGB"}));
    EXPECT_EQ(info->paths, (std::vector<std::string>{file_of("deDE"), file_of("enGB")}));
    EXPECT_EQ(dir_.read("Data/deDE/realmlist.wtf"), "set realmlist logon.example.org\n") << "created where missing";
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist logon.example.org\n");

    // A blank inside the server is let through and written as it stands. Reading takes just one
    // word, so a later read reports first and not first second.
    auto two_words = realmlist_write(install(), "first second");
    ASSERT_TRUE(two_words.ok());
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist first second\n");
    EXPECT_EQ(realmlist_read(install())->server, "first");
}

TEST_F(Realmlist, WriteRefusesAnEmptyServerBeforeLookingAtTheFolder) {
    for (const char* server : {"", "   ", "\t\r\n"}) {
        // The folder doesn't exist, so an error about the server and not the folder shows which
        // check runs first.
        auto r = realmlist_write("/no/such/brisvale/folder", server);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "couldn't write realmlist.wtf: server is empty");
    }
}

TEST_F(Realmlist, WriteRefusesControlCharactersBeforeLookingAtTheFolder) {
    // If a line feed got through, the file would gain a second line, set patchlist evil.example.
    // The NUL row passes its length, 5 + 1 + 7 = 13, because the literal alone would end at the
    // NUL. The literals with \x7f and \x85 are split before example, since its e would be read as
    // one more hex digit. U+0085 is the two bytes C2 85 in UTF-8, and the message has to name the
    // character, not a byte.
    struct Case {
        std::string server;
        const char* code;
    } cases[] = {
        {"logon.example\nset patchlist evil.example", "U+000A"},
        {"logon.example\rset patchlist evil.example", "U+000D"},
        {"logon\texample", "U+0009"},
        {std::string("logon\0example", 13), "U+0000"},
        {"logon\x1b[0mexample", "U+001B"},
        {"logon\x7f"
         "example",
         "U+007F"},
        {"logon\xC2\x85"
         "example",
         "U+0085"},  // next line (NEL) inside the name
    };
    for (const auto& c : cases) {
        auto r = realmlist_write("/no/such/brisvale/folder", c.server);
        ASSERT_FALSE(r.ok()) << c.code;
        EXPECT_EQ(r.error().message(),
                  std::string("couldn't write realmlist.wtf: server contains a control character (") + c.code + ")");
    }
    locale("enGB", "set realmlist old\n");
    // This time the folder exists, so the file itself shows that nothing was written.
    ASSERT_FALSE(realmlist_write(install(), "a\nset patchlist evil.example").ok());
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist old\n");
}

// The new file replaces the old one by name: a second link to the old file keeps the old text,
// the permission bits carry over and nothing is left beside it.
TEST_F(Realmlist, WriteReplacesTheFileInOneStep) {
    locale("enGB", "set realmlist old\n");
    const auto file = dir_.path() / "Data" / "enGB" / "realmlist.wtf";
    fs::create_hard_link(file, dir_.path() / "Data" / "enGB" / "old-link");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a replacement
    // that dropped the old mode would be noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(realmlist_write(install(), "new.example").ok());
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist new.example\n");
    EXPECT_EQ(dir_.read("Data/enGB/old-link"), "set realmlist old\n") << "the old file was written in place";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::names_in(dir_.path() / "Data" / "enGB"), (std::set<std::string>{"old-link", "realmlist.wtf"}));
}

// A realmlist.wtf the user made a link (here through a second link) stays a link: the file it
// leads to is replaced, with its temporary file beside it.
TEST_F(Realmlist, WriteGoesThroughALinkAndKeepsIt) {
    locale("enGB");
    dir_.write("shared/realmlist.wtf", "set realmlist old\n");
    // Relative targets are resolved from the folder the link lies in: current leads to
    // realmlist.wtf beside it in shared, and the link in Data/enGB climbs two levels to reach
    // current.
    fs::create_symlink("realmlist.wtf", dir_.path() / "shared" / "current");
    const auto link = dir_.path() / "Data" / "enGB" / "realmlist.wtf";
    fs::create_symlink("../../shared/current", link);

    auto info = realmlist_write(install(), "new.example");

    ASSERT_TRUE(info.ok()) << info.error().message();
    // The answer names the link's place in the install, not the file it leads to.
    EXPECT_EQ(info->paths, std::vector<std::string>{file_of("enGB")});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../../shared/current");
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "shared" / "current"));
    EXPECT_EQ(dir_.read("shared/realmlist.wtf"), "set realmlist new.example\n");
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist new.example\n");
    EXPECT_EQ(test::names_in(dir_.path() / "shared"), (std::set<std::string>{"current", "realmlist.wtf"}));
    EXPECT_EQ(test::names_in(dir_.path() / "Data" / "enGB"), std::set<std::string>{"realmlist.wtf"});
}

// A link to a file that does not exist yet, in a folder that does, is a missing file: it is
// created where the link leads, and the link stays. A link whose folder is missing, or that loops,
// leads nowhere: an error, and no file appears at its end or in its place.
TEST_F(Realmlist, WriteThroughALinkToNoFile) {
    struct Case {
        const char* name;
        const char* link_to;
        const char* created;  // under the test's folder; nullptr: the write fails
        // The system's part of the error message, compared only in rows where created is nullptr.
        const char* why = "";
    } cases[] = {
        {"dangling_into_a_folder", "../../shared/missing.wtf", "shared/missing.wtf"},
        {"dangling_through_a_second_link", "../../shared/to-missing", "shared/missing.wtf"},
        {"dangling_into_a_missing_folder", "../../nowhere/missing.wtf", nullptr,
         "No such file or directory (os error 2)"},
        {"looping", "realmlist.wtf", nullptr, "Too many levels of symbolic links (os error 40)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with shared holding just to-missing, a link to no file. The row before
        // may have created missing.wtf, which would turn a dangling link into a working one.
        fs::remove_all(dir_.path() / "shared");
        fs::create_directories(dir_.path() / "shared");
        fs::create_symlink("missing.wtf", dir_.path() / "shared" / "to-missing");
        locale("enGB");
        const auto link = dir_.path() / "Data" / "enGB" / "realmlist.wtf";
        // Removes the link itself, not its target. On the first pass there is nothing to remove,
        // which is no error.
        fs::remove(link);
        fs::create_symlink(c.link_to, link);

        auto r = realmlist_write(install(), "new.example");

        // Checked before the branch, since success and failure alike have to keep the link and
        // leave no temporary file beside it.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.link_to);
        EXPECT_EQ(test::names_in(dir_.path() / "Data" / "enGB"), std::set<std::string>{"realmlist.wtf"});
        if (c.created) {
            ASSERT_TRUE(r.ok()) << r.error().message();
            EXPECT_EQ(r->paths, std::vector<std::string>{file_of("enGB")});
            EXPECT_EQ(dir_.read(c.created), "set realmlist new.example\n");
            EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist new.example\n");
            EXPECT_EQ(test::names_in(dir_.path() / "shared"), (std::set<std::string>{"missing.wtf", "to-missing"}));
        } else {
            ASSERT_FALSE(r.ok());
            // The message names the link's place even when the failure lies at its far end.
            EXPECT_EQ(r.error().message(), "couldn't write realmlist.wtf: " + file_of("enGB") + ": " + c.why);
            EXPECT_EQ(test::names_in(dir_.path() / "shared"), std::set<std::string>{"to-missing"});
            EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
        }
    }
}

TEST_F(Realmlist, AWriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    locale("enGB", "set realmlist old\n");
    // The new line is 14 + 200 + 1 = 215 bytes, well past the limit of 64, so it can't be written
    // whole. The outcome is turned into a string within the limited run and compared after it.
    const std::string server(200, 's');
    std::string error = test::run_with_file_size_limit(64, [&] {
        auto r = realmlist_write(install(), server);
        return r.ok() ? std::string("ok") : r.error().message();
    });
    EXPECT_EQ(error, "couldn't write realmlist.wtf: " + file_of("enGB") + ": File too large (os error 27)");
    // A write in place would have cut the old text before failing. The unfinished temporary file
    // has to be gone as well.
    EXPECT_EQ(dir_.read("Data/enGB/realmlist.wtf"), "set realmlist old\n");
    EXPECT_EQ(test::names_in(dir_.path() / "Data" / "enGB"), std::set<std::string>{"realmlist.wtf"});
}

TEST_F(Realmlist, WriteStopsAtTheFirstFailingFile) {
    locale("deDE");
    locale("enGB");
    // A folder where the file should be makes the write fail even for root.
    fs::create_directories(dir_.path() / "Data" / "enGB" / "realmlist.wtf");
    // deDE sorts before enGB and is already written when enGB fails. Nothing is rolled back: the
    // new server stays in deDE, and the error names only the file that failed.
    auto r = realmlist_write(install(), "A");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(),
              "couldn't write realmlist.wtf: " + file_of("enGB") + ": Is a directory (os error 21)");
    EXPECT_EQ(dir_.read("Data/deDE/realmlist.wtf"), "set realmlist A\n");
}

TEST_F(Realmlist, CommandsAnswerJsonAndArgumentErrors) {
    locale("enGB", "set realmlist A\n");
    test::SilentApp app;
    // Both commands share one signature, so the handler is passed in and called as the application
    // would call it, with decoded arguments and an app handle.
    auto call = [&](CommandReply (*handler)(const CommandArgs&, AppHandle&), const char* name, Json payload) {
        return handler(CommandArgs(name, CommandPayload::json(std::move(payload))), app);
    };
    auto read = call(realmlist_read_command, "realmlist_read", {{"installDir", install()}});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().dump(), Json({{"locales", {"enGB"}}, {"server", "A"}, {"paths", {file_of("enGB")}}}).dump());

    auto no_server = call(realmlist_write_command, "realmlist_write", {{"installDir", install()}});
    ASSERT_FALSE(no_server.ok());
    EXPECT_EQ(
        no_server.error(),
        "invalid args `server` for command `realmlist_write`: command realmlist_write missing required key server");

    // The argument is present, so decoding passes and the refusal comes from realmlist_write,
    // whose message the command hands on unchanged.
    auto empty = call(realmlist_write_command, "realmlist_write", {{"installDir", install()}, {"server", " "}});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "couldn't write realmlist.wtf: server is empty");
}

}  // namespace
}  // namespace brisvale::realmlist
