// The patcher's log events, read back from the real log file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>

#include "commands/patcher/file_digest.h"
#include "commands/patcher/patch_check.h"
#include "commands/patcher/patch_plan.h"
#include "commands/patcher/patch_run.h"
#include "patcher_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"

namespace brisvale::patcher {
namespace {

using testing::manifest_file;
using testing::manifest_json;
using testing::PrivateCacheHome;

// The search covers the log of the whole process, with lines of earlier tests still in it. Exact
// line counts hold only when the caller passes text that no other test logs.
std::vector<std::string> log_lines_with(const std::string& token) {
    return testing_log::LogFolder::get().lines_containing(token);
}

// A name no other test's lines carry.
std::string token() {
    // The generator is static, so it is seeded once per process and later calls move on to new
    // numbers. Seeding it afresh from a fixed value would repeat tokens between runs.
    static std::mt19937_64 rng{std::random_device{}()};
    return "t" + std::to_string(rng());
}

bool has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// Each test gets a fresh folder, private home and token. The members are built in the order they
// stand in and destroyed in reverse, so moving one changes when the log folder and the home are
// set up.
class PatcherLog : public ::testing::Test {
protected:
    // Only the file list differs between the plans built here; the other manifest fields stay
    // fixed and do not matter to the events.
    Manifest manifest(std::vector<ManifestFile> files) { return Manifest{"cata", "1", std::move(files), {}}; }
    // The log starts (once per process) before the private home takes APPDATA over for the test.
    testing_log::LogFolder& logs = testing_log::LogFolder::get();
    PrivateCacheHome home;
    TempDir dir;
    // Tests put this into file names or into the manifest version, whichever the event prints, and
    // then find their own lines by it.
    std::string t = token();
};

// Five files take five different ways through the decision: missing, two wrong sizes, right size
// with wrong content, and an add-on that matches. Each must give exactly one line, in the order of
// the manifest and not of the folder.
TEST_F(PatcherLog, PlanEventsCarryTheirFieldsInManifestOrder) {
    HashCache cache(dir.path() / "c.json", {});
    // Both this file and the next are shorter than the manifest wants, but only this one, 1000
    // bytes against 2000, is to be reported as a stub. The 20000 bytes against 30000 below are a
    // plain size mismatch.
    dir.write(t + "-stub", std::string(1000, 'a'));
    dir.write(t + "-big", std::string(20000, 'b'));
    dir.write(t + "-wrong", "WRONG");
    dir.write(t + "-addon", "addon");
    // The category is in mixed case here and in lower case in the repair test. Both must lead to
    // the add-on event, so the comparison may not depend on case.
    auto addon = manifest_file(t + "-addon", "addon", "u", "AddOn");
    auto plan = plan_patch(manifest({manifest_file(t + "-missing", "abc", "u", "art"),
                                     manifest_file(t + "-stub", std::string(2000, 'a')),
                                     manifest_file(t + "-big", std::string(30000, 'b')),
                                     manifest_file(t + "-wrong", "right"), addon}),
                           dir.path(), "", cache, {});
    ASSERT_TRUE(plan.ok());
    auto lines = log_lines_with(t);
    // An assertion and not an expectation, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 5u);
    // The wanted size 3 is the length of "abc". The reason is the system's text for ENOENT, with
    // its number 2.
    EXPECT_TRUE(has(
        lines[0],
        " INFO brisvale_launcher_lib::commands::patcher: decide_action: file missing on disk \u2192 Download path=\"" +
            t + "-missing\" category=\"art\" want_size=3 reason=\"No such file or directory (os error 2)\""))
        << lines[0];
    EXPECT_TRUE(has(lines[1], "decide_action: size mismatch \u2192 Replace path=\"" + t +
                                  "-stub\" category=\"\" disk_size=1000 want_size=2000 looks_like_wow_stub=true"))
        << lines[1];
    EXPECT_TRUE(has(lines[2], "disk_size=20000 want_size=30000 looks_like_wow_stub=false")) << lines[2];
    // "WRONG" and "right" are both 5 bytes long, so the size cannot settle it and the digests are
    // compared. Only the first 8 hex digits of each are logged. The check stops at mtime_ms=
    // because the file's time differs from run to run.
    EXPECT_TRUE(has(lines[3], "decide_action: hash mismatch (size ok) \u2192 Replace path=\"" + t +
                                  "-wrong\" category=\"\" disk_hash=\"" + test::sha256_of("WRONG").substr(0, 8) +
                                  "\" want_hash=\"" + test::sha256_of("right").substr(0, 8) + "\" mtime_ms="))
        << lines[3];
    // The size follows the changing time value, so it needs a check of its own.
    EXPECT_TRUE(has(lines[3], " size=5")) << lines[3];
    // An add-on is reported even when it matches, so both digests are the same here.
    EXPECT_TRUE(has(lines[4], "addon decision (post-hash) path=\"" + t + "-addon\" disk_hash=\"" +
                                  addon.sha256.substr(0, 8) + "\" want_hash=\"" + addon.sha256.substr(0, 8) + "\""))
        << lines[4];
    EXPECT_TRUE(has(lines[4], " size=5 matches=true")) << lines[4];

    // The second plan takes the matching and mismatching digests from the cache: only the
    // add-on is hashed again, and the missing and wrong-size files are told again.
    ASSERT_TRUE(plan_patch(manifest({manifest_file(t + "-wrong", "right"), addon}), dir.path(), "", cache, {}).ok());
    // The log is not cleared between plans: the five lines of the first plan plus one new add-on
    // line make 6. The cached mismatch of the -wrong file adds none.
    auto again = log_lines_with(t);
    ASSERT_EQ(again.size(), 6u);
    EXPECT_TRUE(has(again[5], "addon decision (post-hash)"));
}

// The plan's text fields are given as text: quoted, with quotes and backslashes escaped.
TEST_F(PatcherLog, PlanTextFieldsAreQuotedWithEscapes) {
    HashCache cache(dir.path() / "c.json", {});
    // No such file is written to the folder, so the one missing-file event carries both the path
    // and the category to be escaped.
    ASSERT_TRUE(
        plan_patch(manifest({manifest_file(t + "-say \"hi\"\\x", "abc", "u", "a\"b")}), dir.path(), "", cache, {})
            .ok());
    auto lines = log_lines_with(t);
    ASSERT_EQ(lines.size(), 1u);
    // Without the C++ escaping, the name ends in say "hi"\x and the log shows say \"hi\"\\x: every
    // quote gains a backslash and the backslash is doubled.
    EXPECT_TRUE(has(lines[0], "path=\"" + t + "-say \\\"hi\\\"\\\\x\" category=\"a\\\"b\" want_size=3")) << lines[0];
}

TEST_F(PatcherLog, CheckWritesStartAndDone) {
    test::TestMirror mirror;
    // Start and done events print the manifest version, so the token goes in there and not into
    // the file names.
    std::string version = t + "-version";
    dir.write("have", "have");
    // The file "have" is on disk with the same bytes and is skipped, while "lack" is downloaded.
    // The deletion "a" is listed twice and exists nowhere, yet to_delete is 2: the count is of
    // list entries, without removing duplicates or looking at the disk.
    mirror.set_file("m.json",
                    manifest_json({manifest_file("have", "have"), manifest_file("lack", "lack")}, {"a", "a"}, version));
    ASSERT_TRUE(patch_check(dir.path().string(), mirror.url("m.json"), std::nullopt).ok());
    auto lines = log_lines_with(version);
    ASSERT_EQ(lines.size(), 2u);
    // The folder is logged in its canonical form, so the expected text is made canonical too; a
    // temp folder reached through a symlink would differ otherwise.
    EXPECT_TRUE(has(lines[0], "patcher_check start manifest_version=" + version +
                                  " install_dir=" + std::filesystem::canonical(dir.path()).string() + " locale=(none)"))
        << lines[0];
    EXPECT_TRUE(has(lines[1], "patcher_check done manifest_version=" + version +
                                  " to_download=1 to_replace=0 to_skip=1 to_delete=2"))
        << lines[1];
}

// The start event names the locale exactly as given: "(none)" only when it is missing.
TEST_F(PatcherLog, CheckStartLogsTheLocaleAsGiven) {
    struct Case {
        std::optional<std::string> locale;
        std::string logged;
    };
    for (const auto& c :
         {Case{std::nullopt, " locale=(none)"}, Case{std::string(), " locale="}, Case{"deDE", " locale=deDE"}}) {
        test::TestMirror mirror;
        // The fixture's token stays the same for the whole test, so each round takes a new one.
        // Otherwise the second round would find four lines instead of two.
        std::string version = token();
        mirror.set_file("m.json", manifest_json({}, {}, version));
        ASSERT_TRUE(patch_check(dir.path().string(), mirror.url("m.json"), c.locale).ok());
        auto lines = log_lines_with(version);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_TRUE(has(lines[0], "patcher_check start")) << lines[0];
        // The locale must end the line. A plain search for " locale=" would also succeed for
        // "(none)" and "deDE", and the empty case would prove nothing.
        EXPECT_TRUE(lines[0].ends_with(c.logged)) << lines[0];
    }
}

// A check whose plan fails has written its start event but writes no done event.
TEST_F(PatcherLog, PlanFailureLeavesOnlyTheStartEvent) {
    test::TestMirror mirror;
    std::string version = t + "-version";
    // The path climbs out of the install folder, which makes planning fail after the manifest has
    // been read and the start event written.
    mirror.set_file("m.json", manifest_json({manifest_file("../escape", "x")}, {}, version));
    auto result = patch_check(dir.path().string(), mirror.url("m.json"), std::nullopt);
    ASSERT_FALSE(result.ok());
    auto lines = log_lines_with(version);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has(lines[0], "patcher_check start")) << lines[0];
}

// Repair hashes a file the cache vouches for and tells the mismatch; an add-on that does not
// match says so.
TEST_F(PatcherLog, RepairTellsAMismatchTheCacheHidAndAnAddonMismatch) {
    HashCache cache(dir.path() / "c.json", {});
    auto wrong = dir.write(t + "-wrong", "WRONG");
    dir.write(t + "-addon", "other");
    // The cache entry needs the file's real modification time and size to count as current, so the
    // time is read back from the disk.
    struct stat st {};
    ASSERT_EQ(::stat(wrong.c_str(), &st), 0);
    // The entry claims the digest of "right" for a file that holds "WRONG". A plan that believed
    // the cache would see a match and log nothing.
    cache.insert(t + "-wrong", CacheEntry{mtime_ms_of(st), 5, test::sha256_of("right")});
    auto plan =
        plan_patch(manifest({manifest_file(t + "-wrong", "right"), manifest_file(t + "-addon", "addon", "u", "addon")}),
                   dir.path(), "", cache, PlanOptions{true, 0});
    ASSERT_TRUE(plan.ok());
    auto lines = log_lines_with(t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(has(lines[0], "decide_action: hash mismatch (size ok) \u2192 Replace path=\"" + t + "-wrong\""))
        << lines[0];
    EXPECT_TRUE(has(lines[1], "addon decision (post-hash) path=\"" + t + "-addon\"")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(" size=5 matches=false")) << lines[1];
    // Repair also replaces the false entry with the digest it has just computed, so the cache now
    // describes what is on disk.
    EXPECT_EQ(cache.lookup(t + "-wrong")->sha256, test::sha256_of("WRONG"));
}

// Deletions that are already gone or that the guard refuses are passed over without a word.
TEST_F(PatcherLog, DeletionsMissingOrRefusedAreSkippedSilently) {
    test::TestMirror mirror;
    // With the token added, the entries become a plain missing name, a path one level above the
    // install folder and an absolute path.
    std::vector<std::string> deletions{t + "-already-gone", "../", "/"};
    deletions[1] += t + "-outside";
    deletions[2] += t + "-absolute";
    mirror.set_file("m.json", manifest_json({}, deletions));
    auto result = patch_core(dir.path().string(), mirror.url("m.json"), "", false, [](const PatchProgress&) {});
    ASSERT_TRUE(result.ok()) << result.error().message();
    // The run must succeed and still leave no line for any of the three, not even a warning.
    EXPECT_TRUE(log_lines_with(t).empty());
}

TEST_F(PatcherLog, FailedDeletionIsAWarningAndTheRunSucceeds) {
    test::TestMirror mirror;
    std::string folder = t + "-folder";
    // The manifest lists a folder where a file is expected. Removing it as a file fails with
    // EISDIR, number 21, which gives the test a deletion error that does not depend on
    // permissions.
    std::filesystem::create_directories(dir.path() / folder / "inside");
    mirror.set_file("m.json", manifest_json({}, {folder}));
    auto result = patch_core(dir.path().string(), mirror.url("m.json"), "", false, [](const PatchProgress&) {});
    ASSERT_TRUE(result.ok());
    auto lines = log_lines_with(folder);
    ASSERT_EQ(lines.size(), 1u);
    // The path stands without quotes here, unlike in the decision events above.
    EXPECT_TRUE(has(lines[0], " WARN brisvale_launcher_lib::commands::patcher: delete failed path=" + folder +
                                  " err=Is a directory (os error 21)"))
        << lines[0];
}

}  // namespace
}  // namespace brisvale::patcher
