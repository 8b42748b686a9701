/*
 * Runs the check command against a manifest served by a test mirror and a temporary install
 * folder, then compares the counts, the error texts and what was left on disk. A test usually
 * serves a manifest, may attach a fault to it, and sends JSON arguments through check(). Tests
 * that need another address or their own PatcherOptions call patch_check directly. The cancel flag
 * lives outside the fixture, so the test that sets it also clears it.
 */
#include "commands/patcher/patch_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "commands/patcher/hash_cache.h"
#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_commands.h"
#include "patcher_fixtures.h"
#include "support/case_name.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"

namespace brisvale::patcher {
namespace {

using test::Fault;
using test::RecordingApp;
using test::TestMirror;
using testing::manifest_file;
using testing::manifest_json;
using testing::PrivateCacheHome;

// GoogleTest builds a new fixture for each test, so served files, faults and request counts start
// afresh. Within one test they persist, and several tests rely on that when they check twice.
class PatchCheck : public ::testing::Test {
protected:
    // Goes through the command layer, so argument parsing is tested too. A check answers only by
    // its reply: an event sent to the app fails the test. EXPECT is used because ASSERT cannot be
    // used in a function that returns a value.
    CommandReply check(const Json& args) {
        RecordingApp app;
        auto reply = patcher_check_command(CommandArgs("patcher_check", CommandPayload::json(args)), app);
        EXPECT_TRUE(app.events().empty());
        return reply;
    }
    // Without a locale the key is left out altogether rather than sent as null.
    Json args(const std::string& install, const std::optional<std::string>& locale = std::nullopt) {
        Json a = {{"installDir", install}, {"manifestUrl", mirror.url("manifest.json")}};
        if (locale) a["selectedLocale"] = *locale;
        return a;
    }

    PrivateCacheHome home;
    TestMirror mirror;
    TempDir dir;
};

TEST_F(PatchCheck, MissingFolderIsCreatedAndEveryFileCounted) {
    mirror.set_file("manifest.json",
                    manifest_json({manifest_file("a", "12345"), manifest_file("Data/enGB/b", "xy", "u", "", "enGB"),
                                   manifest_file("Data/deDE/c", "zzz", "u", "", "deDE")},
                                  {"old.txt", "old.txt", "../refused"}));
    // Two levels of this path are missing, so creating only the last one would not be enough.
    auto install = (dir.path() / "new" / "Brisvale Client").string();
    auto reply = check(args(install, "enGB"));
    ASSERT_TRUE(reply.ok()) << reply.error();
    // For enGB, a (5 bytes) and Data/enGB/b (2 bytes) remain, giving 2 files and 7 bytes; the deDE
    // file is dropped. Deletions are counted as listed, so the repeated name and the path outside
    // the folder make 3. Comparing the dumped text also fixes the order of the keys.
    EXPECT_EQ(
        reply.value().dump(),
        R"({"files_to_download":2,"files_to_replace":0,"files_to_skip":0,"files_to_delete":3,"bytes_total":7,"manifest_version":"15595.7"})");
    EXPECT_TRUE(std::filesystem::is_directory(install));
}

TEST_F(PatchCheck, ManifestWithoutFilesStillCountsEveryListedDeletion) {
    // The four entries are a name, its repeat, a path that climbs out and an absolute path. None
    // is filtered out or merged, so the count is 4 even with no file to fetch.
    mirror.set_file("manifest.json", manifest_json({}, {"gone.txt", "gone.txt", "../refused", "/absolute"}));
    auto reply = check(args(dir.path().string(), "enGB"));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(
        reply.value().dump(),
        R"({"files_to_download":0,"files_to_replace":0,"files_to_skip":0,"files_to_delete":4,"bytes_total":0,"manifest_version":"15595.7"})");
}

TEST_F(PatchCheck, CountsAndByteTotal) {
    dir.write("same", "same");
    dir.write("other", "OTHER");
    dir.write("short", "s");
    // One file for each outcome: same matches, other has the right size (5) but different content,
    // short has 1 byte instead of 6, and gone is absent.
    mirror.set_file("manifest.json", manifest_json({manifest_file("same", "same"), manifest_file("other", "other"),
                                                    manifest_file("short", "longer"), manifest_file("gone", "abc")}));
    auto reply = check(args(dir.path().string()));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["files_to_download"], 1);
    EXPECT_EQ(reply.value()["files_to_replace"], 2);
    EXPECT_EQ(reply.value()["files_to_skip"], 1);
    // Replaced files count with their full manifest size, not the difference: other 5, short 6,
    // gone 3. The skipped file adds nothing.
    EXPECT_EQ(reply.value()["bytes_total"], 5 + 6 + 3);
    // Nothing in the folder changed.
    EXPECT_EQ(dir.read("other"), "OTHER");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
}

// A path listed twice alike is one file to fetch: counted once, its bytes once. Listed twice
// with different contents, no run could bring it into place, and the check says so.
TEST_F(PatchCheck, PathsListedTwice) {
    // Counting the repeat of a would give 3 files and 12 bytes instead of 2 and 7.
    mirror.set_file("manifest.json", manifest_json({manifest_file("a", "12345"), manifest_file("b", "xy"),
                                                    manifest_file("a", "12345")}));
    auto reply = check(args(dir.path().string()));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["files_to_download"], 2);
    EXPECT_EQ(reply.value()["bytes_total"], 7);

    // Both contents are 5 bytes long, so only the digests tell the two listings apart.
    mirror.set_file("manifest.json", manifest_json({manifest_file("a", "12345"), manifest_file("a", "54321")}));
    reply = check(args(dir.path().string()));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "manifest is malformed: a is listed twice with different sizes or digests");
}

TEST_F(PatchCheck, NoLocaleKeepsOnlyCommonFiles) {
    // Of the three, a belongs to enGB and is dropped; b is marked Common and c has no locale, so
    // both stay.
    mirror.set_file("manifest.json",
                    manifest_json({manifest_file("a", "1", "u", "", "enGB"), manifest_file("b", "2", "u", "", "Common"),
                                   manifest_file("c", "3")}));
    // A missing selectedLocale and an explicit null must be taken alike.
    for (const Json& a : {args(dir.path().string()), Json{{"installDir", dir.path().string()},
                                                          {"manifestUrl", mirror.url("manifest.json")},
                                                          {"selectedLocale", nullptr}}}) {
        auto reply = check(a);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(reply.value()["files_to_download"], 2);
    }
}

TEST_F(PatchCheck, SecondCheckTakesDigestsFromTheSavedCache) {
    auto path = dir.write("a.mpq", "good");
    mirror.set_file("manifest.json", manifest_json({manifest_file("a.mpq", "good")}));
    // The first check has to hash the file, and it saves the digest on disk for the second one to
    // find.
    ASSERT_EQ(check(args(dir.path().string())).value()["files_to_skip"], 1);
    ASSERT_TRUE(std::filesystem::exists(home.cache_file()));

    // Same size and time, other content: the cache answers, so the change goes unseen.
    auto when = std::filesystem::last_write_time(path);
    dir.write("a.mpq", "BAD!");
    // Has to follow the write, which gives the file a new time. With that new time the entry would
    // no longer agree, the file would be hashed, and the count would move from skip to replace.
    std::filesystem::last_write_time(path, when);
    EXPECT_EQ(check(args(dir.path().string())).value()["files_to_skip"], 1);
}

TEST_F(PatchCheck, PlanErrorLeavesTheCacheFileAsItWas) {
    std::filesystem::create_directories(home.cache_file().parent_path());
    { std::ofstream(home.cache_file()) << R"({"entries":{}})"; }
    dir.write("a", "aaa");
    // The order matters: a is hashed before ../escape fails the plan, so there is a new digest
    // that could have been saved. The unchanged cache file shows that it was not.
    mirror.set_file("manifest.json", manifest_json({manifest_file("a", "aaa"), manifest_file("../escape", "x")}));
    auto reply = check(args(dir.path().string()));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "install path is unsafe: path escapes install root");
    EXPECT_EQ(test::read_file(home.cache_file()), R"({"entries":{}})");
}

// One row of the failure table: what the mirror serves, how it misbehaves, and the complete error
// text expected.
struct FailureCase {
    const char* name;
    Fault fault;
    const char* body;
    const char* message;
};

// Deriving from PatchCheck gives the parameterised test the same mirror, folder and helpers.
class PatchCheckFailure : public PatchCheck, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PatchCheckFailure, ManifestFailuresAreAnswered) {
    mirror.set_file("manifest.json", GetParam().body);
    mirror.set_fault("manifest.json", GetParam().fault);
    auto reply = check(args(dir.path().string()));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), GetParam().message);
}

Fault status_fault(int status) {
    Fault f;
    f.status = status;
    return f;
}

// The body {} in the status rows is no valid manifest either, so those rows also show that the
// status is judged before the body. In the malformed row column 31 is the closing brace, the point
// where the object ends without `files`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatchCheckFailure,
    ::testing::Values(FailureCase{"not_found", status_fault(404), "{}",
                                  "couldn't reach manifest server: HTTP 404 Not Found"},
                      FailureCase{"unavailable", status_fault(503), "{}",
                                  "couldn't reach manifest server: HTTP 503 Service Unavailable"},
                      FailureCase{"malformed", Fault{}, R"({"expansion":"c","version":"1"})",
                                  "manifest is malformed: missing field `files` at line 1 column 31"}),
    test::RowName());

// A manifest is a few megabytes; one of more than 64 MiB is refused as soon as that is known:
// from its Content-Length before any byte of it is read, or, without one, once the bytes read go
// past the limit (the rest of this one would never come: the mirror stalls there).
TEST_F(PatchCheck, ManifestOverTheSizeLimitIsRefusedWithoutReadingTheRest) {
    const std::string head = manifest_json({});
    const std::size_t limit = 64u << 20;
    // Trailing spaces are valid JSON whitespace, so they set the size without changing the
    // content. This one is exactly 64 MiB and must still be accepted.
    mirror.set_file("exact.json", head + std::string(limit - head.size(), ' '));
    mirror.set_file("manifest.json", head + std::string(limit - head.size() + 1, ' ') + std::string(1 << 20, ' '));
    PatcherOptions options;
    auto exact = patch_check(dir.path().string(), mirror.url("exact.json"), std::nullopt, options);
    ASSERT_TRUE(exact.ok()) << exact.error().message();

    const std::string refused = "manifest is malformed: larger than the 64 MiB limit";
    auto announced = check(args(dir.path().string()));
    ASSERT_FALSE(announced.ok());
    EXPECT_EQ(announced.error(), refused);

    // The stall comes 512 KiB past the limit but before the end, which lies 1 MiB and one byte
    // past it. A client that waited for the whole body would hang here instead of refusing it.
    mirror.set_fault("manifest.json", Fault{.stall_after = limit + (512u << 10), .no_content_length = true});
    auto streamed = check(args(dir.path().string()));
    // Released before the assertions, so that a failing one cannot leave the mirror holding the
    // reply.
    mirror.release_stalls();
    ASSERT_FALSE(streamed.ok());
    EXPECT_EQ(streamed.error(), refused);
}

TEST_F(PatchCheck, RedirectIsFollowed) {
    // Only this document carries the version "moved", so finding it in the reply proves that the
    // redirect was followed.
    mirror.set_file("real.json", manifest_json({}, {}, "moved"));
    Fault moved;
    moved.redirect_to = "/real.json";
    mirror.set_fault("manifest.json", moved);
    auto reply = check(args(dir.path().string()));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["manifest_version"], "moved");
}

TEST_F(PatchCheck, SilentManifestServerIsGivenUp) {
    mirror.set_file("manifest.json", manifest_json({}));
    Fault silent;
    silent.stall_after = 0;
    mirror.set_fault("manifest.json", silent);
    PatcherOptions options;
    // Kept short so the test ends quickly; check() offers no way to pass options.
    options.stall_timeout = std::chrono::milliseconds(200);
    auto result = patch_check(dir.path().string(), mirror.url("manifest.json"), std::nullopt, options);
    mirror.release_stalls();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PatchErrorKind::ManifestUnreachable);
    // rfind with position 0 tests for a prefix. The rest of the message, which gives the reason,
    // is left open.
    EXPECT_EQ(result.error().message().rfind("couldn't reach manifest server: ", 0), 0u);
}

// A mirror that trickles the manifest: a few bytes every 100 ms, never silent for the stall time-out.
Fault trickle(std::size_t bytes_per_piece = 16) {
    // At 16 bytes a piece, 2000 bytes of padding take 125 pieces, about 12.5 seconds; at 8 bytes,
    // 600 take 75 pieces, about 7.5 seconds.
    return Fault{.chunk_size = bytes_per_piece, .chunk_delay = std::chrono::milliseconds(100)};
}

// A failed ASSERT only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void cancel_patching() {
    RecordingApp app;
    ASSERT_TRUE(patcher_cancel_command(CommandArgs("patcher_cancel", CommandPayload::json(Json::object())), app).ok());
}

// The player's Cancel ends a check whose manifest trickles in (it would take more than ten
// seconds); a cancel given before the check (still set, as no run has cleared it since) does not
// end it.
TEST_F(PatchCheck, ACancelGivenWhileTheManifestTricklesEndsTheCheck) {
    mirror.set_file("manifest.json", manifest_json({}) + std::string(2000, ' '));
    ASSERT_NO_FATAL_FAILURE(cancel_patching());
    auto unaffected = check(args(dir.path().string()));
    ASSERT_TRUE(unaffected.ok()) << unaffected.error();

    // Set only now, so that the first check above got its manifest at full speed.
    mirror.set_fault("manifest.json", trickle());
    std::optional<CommandReply> reply;
    std::thread checker([&] { reply = check(args(dir.path().string())); });
    // The first check made one request, so a second one means the checker thread has reached the
    // mirror. A cancel sent sooner might count as given before the check and be ignored.
    EXPECT_TRUE(test::wait_until([&] { return mirror.requests_for("manifest.json").size() == 2; }));
    ASSERT_NO_FATAL_FAILURE(cancel_patching());
    // The reply is written by the other thread and may be read only after this join.
    checker.join();
    patcher_cancel_flag().store(false);
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error(), "operation cancelled by user");
}

// Where no Pause reaches (the install page's check), a trickling manifest (eight seconds of it) is
// given up once its deadline, grown with its size, has passed.
TEST_F(PatchCheck, ATricklingManifestIsGivenUpAtItsDeadline) {
    mirror.set_file("manifest.json", manifest_json({}) + std::string(600, ' '));
    mirror.set_fault("manifest.json", trickle(8));
    PatcherOptions options;
    // Pieces keep arriving every 100 ms, so it is this deadline, not the stall time-out, that has
    // to end the check.
    options.manifest_deadline = std::chrono::milliseconds(300);
    auto result = patch_check(dir.path().string(), mirror.url("manifest.json"), std::nullopt, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PatchErrorKind::ManifestUnreachable);
    EXPECT_EQ(result.error().message().rfind("couldn't reach manifest server: the reply did not end within ", 0), 0u)
        << result.error().message();
}

TEST_F(PatchCheck, RedirectToAnotherSchemeIsRefused) {
    Fault moved;
    // A redirect must not turn a web request into a read of a local file; the refusal is reported
    // as an unreachable server.
    moved.redirect_to = "file:///etc/passwd";
    mirror.set_fault("manifest.json", moved);
    auto reply = check(args(dir.path().string()));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("couldn't reach manifest server: ", 0), 0u) << reply.error();
}

TEST_F(PatchCheck, UnreachableServerAndBadAddress) {
    // Built by hand because args() always fills in the mirror's address.
    auto reply = check(Json{{"installDir", dir.path().string()}, {"manifestUrl", "not a url"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("couldn't reach manifest server: ", 0), 0u);
    reply = check(Json{{"installDir", dir.path().string()}, {"manifestUrl", "file:///etc/passwd"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("couldn't reach manifest server: ", 0), 0u);
}

TEST_F(PatchCheck, InstallRootFailures) {
    dir.write("a-file", "x");
    // The path exists but is a regular file, so it cannot serve as the install folder.
    auto file_path = (dir.path() / "a-file").string();
    auto reply = check(args(file_path));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("install root does not exist: " + file_path + ": ", 0), 0u) << reply.error();
    EXPECT_NE(reply.error().find("(os error"), std::string::npos);

    reply = check(args(""));
    ASSERT_FALSE(reply.ok());
    // With an empty path the message leaves out the path part and goes straight to the system's
    // reason.
    EXPECT_EQ(reply.error(), "install root does not exist: No such file or directory (os error 2)");

    const std::string huge = file_path + "/" + std::string(10 * 1024 * 1024, 'p');
    reply = check(args(huge));
    ASSERT_FALSE(reply.ok());
    // A path of over 10 MiB is quoted only up to its first 1024 bytes, followed by its full
    // length, so the reply stays small.
    EXPECT_EQ(reply.error().rfind("install root does not exist: " + huge.substr(0, 1024) + "\u2026(cut, " +
                                      std::to_string(huge.size()) + " bytes): ",
                                  0),
              0u)
        << reply.error().substr(0, 2000);
    EXPECT_LT(reply.error().size(), 1200u);
    // All three calls carried a valid manifest address, yet none was requested: the install folder
    // is settled before the network is used.
    EXPECT_TRUE(mirror.requests().empty());
}

TEST_F(PatchCheck, ArgumentErrorsComeFirstAndInOrder) {
    // Both required keys are missing, and installDir is the one reported.
    auto reply = check(Json::object());
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(
        reply.error(),
        "invalid args `installDir` for command `patcher_check`: command patcher_check missing required key installDir");
    // With installDir in order, the next argument is judged; a number is refused rather than
    // turned into text.
    reply = check(Json{{"installDir", dir.path().string()}, {"manifestUrl", 5}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(),
              "invalid args `manifestUrl` for command `patcher_check`: invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace brisvale::patcher
