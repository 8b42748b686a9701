/*
 * Pins the text, level and order of the log lines written while realm lists are read or written
 * and the Config.wtf locale is set. Each test builds an install in a TempDir, makes its calls and
 * picks its own lines out of the log behind LogFolder::get(). That log may hold lines of other
 * tests, so the filters use something unique where the line has it: the temporary folder's path,
 * or a text holding the process id. Expected paths start from the canonical folder, since logged
 * paths are resolved, except where a line repeats the argument as given.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/realmlist/config_wtf.h"
#include "commands/realmlist/realmlist.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brisvale::realmlist {
namespace {

namespace fs = std::filesystem;
using testing_log::LogFolder;

// Follows the level, which is padded to five characters: " WARN" and " INFO" carry a leading blank
// in the expected strings, "ERROR" does not.
const std::string kTarget = "brisvale_launcher_lib::commands::realmlist: ";

TEST(RealmlistLog, ReadReportsDisagreementAndTheChosenServer) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    // deDE names A, while enGB gets a folder but no file. Having no server counts as a different
    // answer, so the two disagree and the chosen server is None.
    dir.write("Data/deDE/realmlist.wtf", "set realmlist A\n");
    fs::create_directories(dir.path() / "Data" / "enGB");
    std::string root = fs::canonical(dir.path()).string();
    ASSERT_TRUE(realmlist_read(dir.path().string()).ok());

    auto lines = logs.lines_containing("install_dir=\"" + root + "\"");
    ASSERT_EQ(lines.size(), 2u);
    // The warning has to come before the summary line, and both list the locales in name order
    // with what each one said.
    EXPECT_EQ(lines[0],
              " WARN " + kTarget +
                  "realmlist_read: per-locale realmlist.wtf files DISAGREE \u2014 reporting server=None so the "
                  "Play flow re-writes them. install_dir=\"" +
                  root + "\" locales=[(\"deDE\", Some(\"A\")), (\"enGB\", None)]");
    EXPECT_EQ(lines[1], " INFO " + kTarget + "realmlist_read install_dir=\"" + root +
                            "\" locales=[(\"deDE\", Some(\"A\")), (\"enGB\", None)] chosen_server=None");
}

TEST(RealmlistLog, AgreementLogsNoWarning) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    // The quotes belong to the parsed server, and the log escapes them inside its own pair, so the
    // expected text holds \"q\" within quotes.
    dir.write("Data/enGB/realmlist.wtf", "set realmlist \"q\"\n");
    std::string root = fs::canonical(dir.path()).string();
    ASSERT_TRUE(realmlist_read(dir.path().string()).ok());
    auto lines = logs.lines_containing("install_dir=\"" + root + "\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " INFO " + kTarget + "realmlist_read install_dir=\"" + root +
                            "\" locales=[(\"enGB\", Some(\"\\\"q\\\"\"))] chosen_server=Some(\"\\\"q\\\"\")");
}

// No realmlist.wtf in any locale: they all agree on none, so no WARN line either.
TEST(RealmlistLog, NoFilesAnywhereAgreeOnNone) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    fs::create_directories(dir.path() / "Data" / "deDE");
    fs::create_directories(dir.path() / "Data" / "enGB");
    std::string root = fs::canonical(dir.path()).string();
    auto info = realmlist_read(dir.path().string());
    ASSERT_TRUE(info.ok());
    // The result holds no server, just as after a disagreement; in the log the missing WARN line
    // tells the two apart.
    EXPECT_EQ(info->server, std::nullopt);
    auto lines = logs.lines_containing("install_dir=\"" + root + "\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " INFO " + kTarget + "realmlist_read install_dir=\"" + root +
                            "\" locales=[(\"deDE\", None), (\"enGB\", None)] chosen_server=None");
}

TEST(RealmlistLog, WriteLogsEachFile) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    fs::create_directories(dir.path() / "Data" / "deDE");
    fs::create_directories(dir.path() / "Data" / "enGB");
    std::string root = fs::canonical(dir.path()).string();
    // The invoked line holds the folder as given and the done line holds no path at all, so the
    // server is what ties the four lines together. The process id keeps it apart from other runs.
    std::string server = "logon-" + std::to_string(::getpid()) + ".example";
    // The trailing slash and the blanks round the server show what is cleaned up: the first line
    // repeats the folder as given, the lines for the files use the resolved root, and the server
    // is trimmed in all four.
    ASSERT_TRUE(realmlist_write(dir.path().string() + "/", " " + server + " ").ok());

    auto lines = logs.lines_containing("target_server=\"" + server + "\"");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " INFO " + kTarget + "realmlist_write: invoked install_dir=\"" + dir.path().string() +
                            "/\" target_server=\"" + server + "\"");
    EXPECT_EQ(lines[1], " INFO " + kTarget + "realmlist_write: wrote locale realmlist.wtf path=" + root +
                            "/Data/deDE/realmlist.wtf target_server=\"" + server + "\"");
    EXPECT_EQ(lines[2], " INFO " + kTarget + "realmlist_write: wrote locale realmlist.wtf path=" + root +
                            "/Data/enGB/realmlist.wtf target_server=\"" + server + "\"");
    EXPECT_EQ(lines[3], " INFO " + kTarget + "realmlist_write: done locale_count=2 target_server=\"" + server + "\"");

    // The rejection line names neither folder nor server, so the test can ask that one exists but
    // not how many are its own.
    ASSERT_FALSE(realmlist_write(dir.path().string(), "   ").ok());
    EXPECT_FALSE(logs.lines_containing(" WARN " + kTarget + "realmlist_write: rejected (empty server)").empty());
}

// The second locale's file cannot be written: the first is logged as written, then the ERROR line
// with the failing path and the system's message, and no "done" line.
TEST(RealmlistLog, FailedWriteLogsTheFileAndNoDoneLine) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    fs::create_directories(dir.path() / "Data" / "deDE");
    fs::create_directories(dir.path() / "Data" / "enGB" / "realmlist.wtf");  // a folder where the file goes
    std::string root = fs::canonical(dir.path()).string();
    std::string server = "failing-" + std::to_string(::getpid()) + ".example";
    ASSERT_FALSE(realmlist_write(dir.path().string(), server).ok());

    // The /Data/ part keeps out the invoked line, which names just the install folder. What
    // remains is one line per locale, deDE before enGB.
    auto lines = logs.lines_containing(root + "/Data/");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " INFO " + kTarget + "realmlist_write: wrote locale realmlist.wtf path=" + root +
                            "/Data/deDE/realmlist.wtf target_server=\"" + server + "\"");
    EXPECT_EQ(lines[1], "ERROR " + kTarget + "realmlist_write: write failed path=" + root +
                            "/Data/enGB/realmlist.wtf error=Is a directory (os error 21)");
    // A done line has no path and could not show up in the filter above, so it is looked for by
    // its server.
    EXPECT_TRUE(logs.lines_containing("realmlist_write: done locale_count=2 target_server=\"" + server).empty());
}

TEST(ConfigWtfLog, ReplaceAndVerify) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    dir.write("WTF/Config.wtf", "SET a \"1\"\n\tSET locale \"deDE\"\n");
    std::string path = (fs::canonical(dir.path()) / "WTF" / "Config.wtf").string();
    ASSERT_TRUE(config_wtf_set_locale(dir.path().string(), "enGB").ok());
    // The blank after the path keeps out lines about longer names such as Config.wtf.brisvale-tmp.
    auto lines = logs.lines_containing("path=" + path + " ");
    ASSERT_EQ(lines.size(), 4u);
    const std::string prefix = " INFO " + kTarget + "Config.wtf locale write: ";
    EXPECT_EQ(lines[0], prefix + "invoked path=" + path + " target_locale=\"enGB\"");
    EXPECT_EQ(lines[1], prefix + "matched existing SET locale line path=" + path +
                            " target_locale=\"enGB\" from_line=\"SET locale \\\"deDE\\\"\"");
    EXPECT_EQ(lines[2], prefix + "planning replace path=" + path +
                            " in_size=29 out_size=28 found_existing=true target_locale=\"enGB\"");
    // Comes from reading the file again after the write. The scan stops at the locale line, which
    // is the second, hence line_count_scanned=2.
    EXPECT_EQ(lines[3],
              prefix + "post-write verification path=" + path +
                  " on_disk_size=28 line_count_scanned=2 on_disk_locale_line=Some(\"SET locale \\\"enGB\\\"\")"
                  " target_locale=\"enGB\" verified=true");
}

// One file goes through three outcomes in turn, so the order of the calls matters: the append
// makes the line that the second call finds in place, and removing the file sets up the skip.
TEST(ConfigWtfLog, AppendNoOpAndSkip) {
    LogFolder& logs = LogFolder::get();
    TempDir dir;
    dir.write("WTF/Config.wtf", "SET a \"1\"\r\n");
    std::string path = (fs::canonical(dir.path()) / "WTF" / "Config.wtf").string();
    const std::string prefix = " INFO " + kTarget + "Config.wtf locale write: ";

    ASSERT_TRUE(config_wtf_set_locale(dir.path().string(), "zhCN").ok());
    auto appended = logs.lines_containing("appending fresh path=" + path);
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0], prefix + "no existing line found \u2192 appending fresh path=" + path +
                               " target_locale=\"zhCN\" crlf=true");

    ASSERT_TRUE(config_wtf_set_locale(dir.path().string(), "zhCN").ok());
    auto no_op = logs.lines_containing("no-op (already at target) path=" + path);
    ASSERT_EQ(no_op.size(), 1u);
    // The line was appended with \r\n, as crlf=true says above, but existing_line shows it without
    // that ending.
    EXPECT_EQ(no_op[0], prefix + "no-op (already at target) path=" + path +
                            " target_locale=\"zhCN\" existing_line=\"SET locale \\\"zhCN\\\"\"");

    fs::remove(dir.path() / "WTF" / "Config.wtf");
    ASSERT_TRUE(config_wtf_set_locale(dir.path().string(), "zhCN").ok());
    auto skipped = logs.lines_containing("skipped (file does not exist) path=" + path);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0], prefix + "skipped (file does not exist) path=" + path);

    // Config.wtf is gone by now, and a missing file alone would give ok. The call still fails, so
    // the locale is checked before the file's absence is answered.
    ASSERT_FALSE(config_wtf_set_locale(dir.path().string(), "xxYY").ok());
    EXPECT_FALSE(logs.lines_containing(" WARN " + kTarget +
                                       "Config.wtf locale write: rejected (unknown locale) target_locale=\"xxYY\"")
                     .empty());
}

// A 10 MB argument comes back cut in the error text, and the log lines stay short.
TEST(RealmlistLog, HugeArgumentsAreCutInErrorsAndLogLines) {
    LogFolder& logs = LogFolder::get();
    // The marker sits near the front of each argument, within the 1024 bytes that survive the cut,
    // so the shortened lines can still be found.
    const std::string marker = "huge-" + std::to_string(::getpid()) + "-";
    const std::string huge_dir = "/" + marker + std::string(10 * 1024 * 1024, 'd');
    const std::string huge_server = marker + std::string(10 * 1024 * 1024, 's');
    auto written = realmlist_write(huge_dir, huge_server);
    ASSERT_FALSE(written.ok());
    // The first 1024 bytes stay and the full length follows in bytes. The arguments are plain
    // ASCII, so the cut falls between two characters. Error 36 is the system's answer to a name
    // this long.
    EXPECT_EQ(written.error().message(), "install folder not found or inaccessible: " + huge_dir.substr(0, 1024) +
                                             "\u2026(cut, " + std::to_string(huge_dir.size()) +
                                             " bytes): File name too long (os error 36)");
    auto invoked = logs.lines_containing("realmlist_write: invoked install_dir=\"/" + marker);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0], " INFO " + kTarget + "realmlist_write: invoked install_dir=\"" + huge_dir.substr(0, 1024) +
                              "\u2026(cut, " + std::to_string(huge_dir.size()) + " bytes)\" target_server=\"" +
                              huge_server.substr(0, 1024) + "\u2026(cut, " + std::to_string(huge_server.size()) +
                              " bytes)\"");

    TempDir dir;
    dir.write("WTF/Config.wtf", "SET a \"1\"\n");
    // A refused locale is cut in the same way in both the error and the log line, while the path
    // in the error stays whole.
    const std::string huge_locale = marker + std::string(10 * 1024 * 1024, 'l');
    const std::string cut_locale =
        huge_locale.substr(0, 1024) + "\u2026(cut, " + std::to_string(huge_locale.size()) + " bytes)";
    const std::string path = (fs::canonical(dir.path()) / "WTF" / "Config.wtf").string();
    auto refused = config_wtf_set_locale(dir.path().string(), huge_locale);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "couldn't write realmlist.wtf: " + path + ": refusing to write unknown locale '" + cut_locale + "'");
    auto rejected = logs.lines_containing("rejected (unknown locale) target_locale=\"" + marker);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0], " WARN " + kTarget + "Config.wtf locale write: rejected (unknown locale) target_locale=\"" +
                               cut_locale + "\"");
}

}  // namespace
}  // namespace brisvale::realmlist
