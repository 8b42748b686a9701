/*
 * Drives the patcher's run and repair commands end to end against a test mirror and a temporary
 * folder, and judges them by the reply, the recorded progress events, the requests the mirror saw
 * and the files left on disk. A test serves bytes, publishes a manifest that lists them, sets
 * faults such as stalls or error statuses, and then calls the command, which blocks until it has
 * an answer. Tests that act in the middle of a run make that call on a second thread, wait for a
 * visible sign of progress, and join before they read the reply. The cancel flag outlives a single
 * test, so the fixture clears it before and after each one.
 */
#include "commands/patcher/patch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "commands/patcher/hash_cache.h"
#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_commands.h"
#include "patcher_fixtures.h"
#include "support/case_name.h"
#include "support/folder_holder.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"

namespace brisvale::patcher {
namespace {

using test::Fault;
using test::noise;
using test::RecordingApp;
using test::sha256_of;
using test::TestMirror;
using testing::manifest_json;
using testing::PrivateCacheHome;

class PatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        patcher_cancel_flag().store(false);
        install = dir.path() / "install";
    }
    void TearDown() override {
        patcher_cancel_flag().store(false);
        // Ends replies the mirror is still holding, so a test that stopped early leaves no stalled
        // transfer behind.
        mirror.release_stalls();
    }

    // Size and digest are taken from the served bytes, so an untouched entry describes its
    // download correctly. Tests change path afterwards to separate the place a file is installed
    // from the URL it is fetched from. The entry has no effect until it is passed to publish.
    ManifestFile serve(const std::string& path, const std::string& bytes) {
        mirror.set_file("files/" + path, bytes);
        return ManifestFile{path, bytes.size(), sha256_of(bytes), mirror.url("files/" + path), "", ""};
    }
    void publish(const std::vector<ManifestFile>& files, const std::vector<std::string>& deletions = {}) {
        mirror.set_file("manifest.json", manifest_json(files, deletions));
    }
    // Any name other than "patcher_repair" goes to the run command. The install member is read at
    // the time of the call, so a test can point it at another folder between calls, but only once
    // a runner thread has already read it.
    CommandReply run(const char* command = "patcher_run") {
        Json a = {{"installDir", install.string()},
                  {"manifestUrl", mirror.url("manifest.json")},
                  {"selectedLocale", "enGB"}};
        CommandArgs args(command, CommandPayload::json(a));
        return std::string_view(command) == "patcher_repair" ? patcher_repair_command(args, app)
                                                             : patcher_run_command(args, app);
    }
    Json last_event() {
        auto events = app.events();
        EXPECT_FALSE(events.empty());
        // An empty list fails the test but still returns a null value, because back() on an empty
        // vector is undefined.
        return events.empty() ? Json() : events.back().payload;
    }
    std::size_t downloads() {
        std::size_t n = 0;
        // Each comparison adds 0 or 1. Requests are counted, not files, so a download that is cut
        // and resumed counts twice; manifest requests are left out by the prefix.
        for (const auto& r : mirror.requests()) n += r.path.rfind("files/", 0) == 0;
        return n;
    }

    // Declared first so that the environment already points at the private cache folder when the
    // other members are built, and still does while they are destroyed.
    PrivateCacheHome home;
    TestMirror mirror;
    TempDir dir;
    // Only a path after SetUp: the folder does not exist yet, and tests that need earlier content
    // in it create it themselves.
    std::filesystem::path install;
    RecordingApp app;
};

TEST_F(PatchRun, DownloadsReplacesDeletesAndSavesTheCache) {
    std::filesystem::create_directories(install / "Interface");
    // "old content" and "new content" are both 11 bytes long, so the size alone cannot show that
    // this file is out of date.
    std::ofstream(install / "stale.bin") << "old content";
    std::ofstream(install / "retired.txt") << "bye";
    std::filesystem::create_directories(install / "retired-folder");
    auto a = serve("Data/a.mpq", noise(70000, 1));
    auto stale = serve("stale.bin", "new content");
    // Of these deletions only retired.txt is an existing file inside the folder. The absent name,
    // the path that climbs out and the directory are passed over without failing the run.
    publish({a, stale}, {"retired.txt", "missing.txt", "../outside.txt", "retired-folder"});
    std::ofstream(dir.path() / "outside.txt") << "not ours";

    auto reply = run();
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply.value().is_null());
    EXPECT_EQ(test::read_file(install / "Data/a.mpq").size(), 70000u);
    EXPECT_EQ(test::read_file(install / "stale.bin"), "new content");
    EXPECT_FALSE(std::filesystem::exists(install / "retired.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "outside.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(install / "retired-folder"));

    Json last = last_event();
    EXPECT_EQ(last["status"], "done");
    EXPECT_EQ(last["bytesPerSec"], 0);
    // Both files count in full: 70000 for the archive and 11 for "new content". Deletions add
    // nothing to the total.
    EXPECT_EQ(last["overallBytesTotal"], 70000 + 11);
    EXPECT_EQ(last["overallBytesDone"], 70000 + 11);
    for (const auto& e : app.events()) {
        EXPECT_EQ(e.name, "patcher:progress");
        EXPECT_NE(e.payload["status"], "preparing");
    }
    auto cache = load_hash_cache(home.cache_file());
    EXPECT_EQ(cache->lookup("Data/a.mpq")->sha256, a.sha256);
    EXPECT_EQ(cache->lookup("stale.bin")->sha256, stale.sha256);
}

TEST_F(PatchRun, EventPayloadKeysInOrder) {
    publish({serve("x", "x")});
    ASSERT_TRUE(run().ok());
    auto last = last_event();
    std::vector<std::string> keys;
    // Walking the payload instead of looking keys up by name checks their order as well as their
    // presence.
    for (auto it = last.begin(); it != last.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"currentFile", "fileBytesDone", "fileBytesTotal", "overallBytesDone",
                                              "overallBytesTotal", "bytesPerSec", "status"}));
    // The final event still names the last file worked on, unlike the empty run below, which never
    // had one.
    EXPECT_EQ(last["currentFile"], "x");
}

TEST_F(PatchRun, NothingToDoStillEndsDoneWithEmptyFile) {
    publish({});
    ASSERT_TRUE(run().ok());
    Json last = last_event();
    EXPECT_EQ(last["status"], "done");
    EXPECT_EQ(last["currentFile"], "");
    EXPECT_EQ(last["overallBytesTotal"], 0);
    EXPECT_EQ(downloads(), 0u);
    // Every event is checked, not just the last, so a tick sent before the end may not show a file
    // or a byte count either.
    for (const auto& e : app.events()) {
        EXPECT_EQ(e.payload["overallBytesTotal"], 0);
        EXPECT_EQ(e.payload["overallBytesDone"], 0);
        EXPECT_EQ(e.payload["currentFile"], "");
    }
}

// The first three downloads stall and hold their permits: the fourth is not started until one
// of them ends.
TEST_F(PatchRun, AtMostThreeDownloadsAtATime) {
    std::vector<ManifestFile> files;
    Fault stall_once;
    // The mirror sends 1000 of the 16384 bytes and then holds the reply. As the fault applies to
    // one request, the next attempt at the same file is served normally.
    stall_once.stall_after = 1000;
    stall_once.chunk_size = 1000;
    stall_once.times = 1;
    for (int i = 0; i < 7; ++i) {
        files.push_back(serve("f" + std::to_string(i), noise(16384, unsigned(i))));
        if (i < 3) mirror.set_fault("files/f" + std::to_string(i), stall_once);
    }
    publish(files);
    // Written by the runner thread and read only after join, which is what makes the access free
    // of a race. The optional leaves it empty until the run has answered.
    std::optional<CommandReply> reply;
    std::thread runner([&] { reply = run(); });
    auto started = [&](int i) { return !mirror.requests_for("files/f" + std::to_string(i)).empty(); };
    // All three permits must be seen in use before the fourth file is looked at; otherwise its
    // absence could just mean that the run had not got that far.
    EXPECT_TRUE(test::wait_until([&] { return started(0) && started(1) && started(2); }));
    EXPECT_FALSE(started(3));
    mirror.release_stalls();  // each stalled reply is cut; its second attempt resumes and ends
    runner.join();
    ASSERT_TRUE(reply->ok()) << reply->error();
    // Equality shows that the limit is reached as well as kept: a run that fetched one file at a
    // time would fail here too.
    EXPECT_EQ(mirror.max_concurrent(), 3u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(test::read_file(install / ("f" + std::to_string(i))).size(), 16384u);
}

// The third file fails at once, the first only after a while: the first one's failure is the
// answer, and every download has ended before it is given.
TEST_F(PatchRun, EarliestFailureInPlanOrderDecides) {
    auto first = serve("first", noise(60000, 1));
    auto second = serve("second", noise(600, 2));
    auto third = serve("third", noise(600, 3));
    Fault slow_cut;
    // Pieces of 5000 bytes with 20 ms between them take tens of milliseconds to reach the cut at
    // 20000, long after the third file's 404 has come back. Answering with whichever failure came
    // first in time would therefore name the wrong file.
    slow_cut.cut_after = 20000;
    slow_cut.chunk_size = 5000;
    slow_cut.chunk_delay = std::chrono::milliseconds(20);
    mirror.set_fault("files/first", slow_cut);
    Fault gone;
    gone.status = 404;
    mirror.set_fault("files/third", gone);
    publish({first, second, third});

    auto reply = run();
    ASSERT_FALSE(reply.ok());
    // A match of rfind at position 0 means "starts with". Only the part naming the file is
    // compared, since the cause after it is not what this test settles.
    EXPECT_EQ(reply.error().rfind("download failed for first: ", 0), 0u) << reply.error();
    EXPECT_EQ(last_event()["status"], "error");
    EXPECT_FALSE(std::filesystem::exists(install / "first"));
}

// A failure stops the downloads later in plan order and the answer waits for them: once the
// command has answered, nothing is written into the folder any more.
TEST_F(PatchRun, FailureStopsLaterDownloadsBeforeTheAnswer) {
    auto bad = serve("bad", "x");
    auto slow = serve("slow", noise(400000, 4));
    std::vector<ManifestFile> rest;
    for (int i = 0; i < 4; ++i) rest.push_back(serve("later" + std::to_string(i), noise(5000, unsigned(10 + i))));
    Fault gone;
    gone.status = 500;
    mirror.set_fault("files/bad", gone);
    Fault stall;
    stall.stall_after = 1000;
    stall.chunk_size = 1000;
    mirror.set_fault("files/slow", stall);
    for (int i = 0; i < 4; ++i) mirror.set_fault("files/later" + std::to_string(i), stall);
    std::vector<ManifestFile> files{bad, slow};
    files.insert(files.end(), rest.begin(), rest.end());
    publish(files);

    auto reply = run();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "download failed for bad: HTTP 500 Internal Server Error");
    // The stalled download may have been stopped before or after its first piece.
    auto partial_size = [&]() -> std::int64_t {
        std::error_code ec;
        auto n = std::filesystem::file_size(install / "slow.partial", ec);
        // -1 stands for "no partial file", so the comparisons below work in both cases: absent at
        // the answer must still be absent later, and 1000 bytes must still be 1000.
        return ec ? -1 : std::int64_t(n);
    };
    auto size_at_answer = partial_size();
    EXPECT_LE(size_at_answer, 1000);
    EXPECT_FALSE(std::filesystem::exists(install / "slow"));
    // With the three permits held by bad, slow and later0, nothing after them is started.
    EXPECT_TRUE(mirror.requests_for("files/later1").empty());
    EXPECT_TRUE(mirror.requests_for("files/later3").empty());
    // Releasing the held replies gives any writer that outlived the answer a chance to go on, and
    // the short sleep gives it time to show as a change in the partial's size.
    mirror.release_stalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(partial_size(), size_at_answer);
}

// A path listed twice alike is fetched once, by one writer.
TEST_F(PatchRun, PathListedTwiceAlikeIsFetchedOnce) {
    auto a = serve("Data/a.mpq", noise(300000, 21));
    publish({a, serve("b", "b"), a, a});
    auto reply = run();
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(mirror.requests_for("files/Data/a.mpq").size(), 1u);
    EXPECT_EQ(sha256_of(test::read_file(install / "Data/a.mpq")), a.sha256);
    // The repeated entry counts once in the total as well: 300000 + 1, where counting all three
    // listings would give 900001.
    EXPECT_EQ(last_event()["overallBytesTotal"], 300000 + 1);
}

// Listed twice with different contents, the file is written by nobody: the run fails before any
// download, and the check before it would have said so too.
TEST_F(PatchRun, PathListedTwiceDifferentlyWritesNothing) {
    auto first = serve("dup", noise(5000, 22));
    auto second = serve("dup2", noise(5000, 23));
    // Both entries now claim the path dup with a size of 5000 bytes, so only their digests tell
    // them apart.
    second.path = "dup";
    publish({serve("fine", "ok"), first, second});
    auto reply = run();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "manifest is malformed: dup is listed twice with different sizes or digests");
    // Not even "fine", which is listed first and has no conflict, is fetched: the whole manifest
    // is checked before the first download.
    EXPECT_EQ(downloads(), 0u);
    EXPECT_TRUE(app.events().empty());
    EXPECT_FALSE(std::filesystem::exists(install / "dup"));
    EXPECT_FALSE(std::filesystem::exists(install / "dup.partial"));
}

// One patch operation per install folder: while a run works on a folder, a second run or repair
// on it (by any spelling of its path) is refused at once, without touching the cancel flag the
// first one polls; another folder is patched beside it; the folder is free again afterwards.
TEST_F(PatchRun, OneOperationPerInstallFolder) {
    auto slow = serve("slow.bin", noise(100000, 24));
    Fault stall_once;
    stall_once.stall_after = 1000;
    stall_once.chunk_size = 1000;
    stall_once.times = 1;
    mirror.set_fault("files/slow.bin", stall_once);
    publish({slow});
    std::optional<CommandReply> first;
    std::thread runner([&] { first = run(); });
    // The file's request proves that the first run holds the folder, has read install and is past
    // the point where it clears the cancel flag. Everything below depends on that.
    ASSERT_TRUE(test::wait_until([&] { return !mirror.requests_for("files/slow.bin").empty(); }));

    const std::string refused = "a patch operation is already running for this install folder";
    auto second = run();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), refused);
    auto repair = run("patcher_repair");
    ASSERT_FALSE(repair.ok());
    EXPECT_EQ(repair.error(), refused);
    const auto link = dir.path() / "link-to-install";
    std::filesystem::create_directory_symlink(install, link);
    const auto kept_install = install;
    // The same folder reached through a symbolic link and a trailing dot, so comparing path
    // strings would not recognise it.
    install = link / ".";
    auto by_link = run();
    install = kept_install;
    ASSERT_FALSE(by_link.ok());
    EXPECT_EQ(by_link.error(), refused);
    // The one request belongs to the first run. This has to be counted before the run on the other
    // folder, which fetches the manifest again.
    EXPECT_EQ(mirror.requests_for("manifest.json").size(), 1u);  // the refusals fetched nothing

    install = dir.path() / "other-install";
    // The stall was set for one request and the first run has used it, so this run gets the same
    // file without being held.
    auto beside = run();
    install = kept_install;
    ASSERT_TRUE(beside.ok()) << beside.error();

    // A cancel given now is meant for the first run; the refused one must not clear it.
    patcher_cancel_flag().store(true);
    ASSERT_FALSE(run().ok());
    EXPECT_TRUE(patcher_cancel_flag().load());
    // The stalled reply has not been released yet, so the first run can end here only because it
    // polls the flag while waiting for data.
    runner.join();
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error(), "operation cancelled by user");

    mirror.release_stalls();
    // Shows two things: the cancelled run has given the folder back, and a run that is let in
    // starts afresh even if the earlier cancel is still set.
    auto again = run();
    EXPECT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(sha256_of(test::read_file(install / "slow.bin")), slow.sha256);
}

// A folder and one inside it name the same files (sub/Data/z.MPQ and Data/z.MPQ): while a run
// works on one of them, a run on the other is refused at once and fetches nothing, and the first
// run's file arrives whole.
struct NestedCase {
    const char* name;
    bool inner_first;
};

class PatchRunNested : public PatchRun, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(PatchRunNested, ARunInsideOrAroundABusyFolderIsRefused) {
    const auto outer = dir.path() / "outer";
    const auto inner = outer / "sub";
    const std::string bytes = noise(300000, 31);
    mirror.set_file("files/z.MPQ", bytes);
    ManifestFile in_inner{"Data/z.MPQ", bytes.size(), sha256_of(bytes), mirror.url("files/z.MPQ"), "", ""};
    ManifestFile in_outer = in_inner;
    // Under outer this path is the very file that Data/z.MPQ is under inner, so two runs at once
    // would write to the same partial.
    in_outer.path = "sub/Data/z.MPQ";
    // Each run has its own manifest name, which lets the request count for the second name show
    // whether the refused run fetched anything.
    mirror.set_file("inner.json", manifest_json({in_inner}));
    mirror.set_file("outer.json", manifest_json({in_outer}));
    Fault stall_once;
    stall_once.stall_after = 100000;
    // As large as the stall point, so the first 100000 of the 300000 bytes come as one piece and
    // the count of 100000 awaited below can be met exactly.
    stall_once.chunk_size = 100000;
    stall_once.times = 1;
    mirror.set_fault("files/z.MPQ", stall_once);
    auto run_on = [&](const std::filesystem::path& folder, const char* manifest) {
        Json a = {{"installDir", folder.string()}, {"manifestUrl", mirror.url(manifest)}, {"selectedLocale", "enGB"}};
        return patcher_run_command(CommandArgs("patcher_run", CommandPayload::json(a)), app);
    };
    const bool inner_first = GetParam().inner_first;
    const char* second_manifest = inner_first ? "outer.json" : "inner.json";

    std::optional<CommandReply> first;
    std::thread runner([&] { first = inner_first ? run_on(inner, "inner.json") : run_on(outer, "outer.json"); });
    // Waits for counted bytes and not just for a request, so the second run starts while the first
    // is in the middle of writing the file.
    const bool streaming = test::wait_until([&] {
        for (const auto& e : app.events()) {
            if (e.payload["overallBytesDone"] == 100000) return true;
        }
        return false;
    });
    auto second = inner_first ? run_on(outer, second_manifest) : run_on(inner, second_manifest);
    const auto fetched_by_second = mirror.requests_for(second_manifest).size();
    mirror.release_stalls();
    runner.join();

    // The checks come after the join because a fatal one returns from the test, and destroying a
    // thread that is still joinable ends the process. Results are only collected until then.
    ASSERT_TRUE(streaming);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "a patch operation is already running for this install folder");
    EXPECT_EQ(fetched_by_second, 0u);
    ASSERT_TRUE(first->ok()) << first->error();
    EXPECT_EQ(sha256_of(test::read_file(inner / "Data/z.MPQ")), sha256_of(bytes));
    EXPECT_FALSE(std::filesystem::exists(inner / "Data/z.MPQ.partial"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchRunNested,
                         ::testing::Values(NestedCase{"inner_folder_first", true},
                                           NestedCase{"outer_folder_first", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another launcher holds the folder, or one around it: the run is refused with the holder's words
// before it fetches anything. An HD switch or status of a moment there is waited for instead, and
// the run goes through.
struct OtherLauncherCase {
    const char* name;
    // "install" is the folder being patched; "." is the test's own folder, the parent of install,
    // which gives the case of a hold around it.
    const char* held;  // under the test's folder
    const char* work;
    std::optional<std::chrono::milliseconds> hold_for;
    const char* refusal;  // nullptr: the run goes through
};

class PatchRunBesideAnotherLauncher : public PatchRun, public ::testing::WithParamInterface<OtherLauncherCase> {};

TEST_P(PatchRunBesideAnotherLauncher, MeetsItsHold) {
    const OtherLauncherCase& c = GetParam();
    const std::string bytes = noise(20000, 41);
    publish({serve("a.bin", bytes)});
    std::filesystem::create_directories(install);
    test::FolderHolder other(dir.path() / c.held, c.work, c.hold_for);
    // The hold must be confirmed before the run starts, or the run could take the folder first and
    // succeed where a refusal is expected.
    ASSERT_EQ(other.outcome(), "held");

    auto reply = run();

    if (c.refusal) {
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), c.refusal);
        // Serving and publishing only place files on the mirror, so an empty list means that not
        // even the manifest was requested.
        EXPECT_TRUE(mirror.requests().empty());
        EXPECT_FALSE(std::filesystem::exists(install / "a.bin"));
    } else {
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(sha256_of(test::read_file(install / "a.bin")), sha256_of(bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchRunBesideAnotherLauncher,
    ::testing::Values(OtherLauncherCase{"install_in_the_folder", "install", "install", std::nullopt,
                                        "a client install is already running for this install folder"},
                      OtherLauncherCase{"patch_run_around_it", ".", "patch", std::nullopt,
                                        "a patch operation is already running for this install folder"},
                      OtherLauncherCase{"hd_switch_of_a_moment", "install", "hd", std::chrono::milliseconds(200),
                                        nullptr}),
    test::RowName{});

// The folder is free again after a run that failed, whatever the failure.
TEST_F(PatchRun, FailedRunsFreeTheirFolder) {
    Fault gone;
    gone.status = 404;
    mirror.set_fault("manifest.json", gone);
    ASSERT_FALSE(run().ok());
    mirror.clear_fault("manifest.json");
    auto bad = serve("bad", "x");
    mirror.set_fault("files/bad", gone);
    publish({bad});
    // The first pass shows that the manifest failure freed the folder, the second that a failed
    // download did. A folder still held would give the "already running" refusal instead of the
    // 404.
    for (int i = 0; i < 2; ++i) {
        auto reply = run();
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), "download failed for bad: HTTP 404 Not Found");
    }
}

TEST_F(PatchRun, CancelDuringStalledDownloadsEndsCancelled) {
    std::vector<ManifestFile> files;
    Fault stall;
    // The replies stall before the first byte of the body, so the cancel has to reach downloads
    // that have received nothing.
    stall.stall_after = 0;
    for (int i = 0; i < 3; ++i) {
        files.push_back(serve("s" + std::to_string(i), noise(5000, unsigned(i))));
        mirror.set_fault("files/s" + std::to_string(i), stall);
    }
    publish(files);
    std::optional<CommandReply> reply;
    std::thread runner([&] { reply = run(); });
    EXPECT_TRUE(test::wait_until([&] { return downloads() >= 3; }));
    patcher_cancel_flag().store(true);
    // No stall has been released at this point; the join returns only if the cancel interrupts the
    // waiting transfers.
    runner.join();
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error(), "operation cancelled by user");
    EXPECT_EQ(last_event()["status"], "cancelled");
}

// Paused with a piece of every file in its partial: the run's last event counts what the next
// run starts from, the partials' lengths, not the nothing that a cancelled attempt leaves.
TEST_F(PatchRun, ACancelledRunsLastEventCountsTheKeptPartials) {
    std::vector<ManifestFile> files;
    Fault stall;
    // Each of the three files stops at 20000 of its 60000 bytes, which makes 60000 done out of
    // 180000 overall.
    stall.stall_after = 20000;
    stall.chunk_size = 20000;
    for (int i = 0; i < 3; ++i) {
        files.push_back(serve("k" + std::to_string(i), noise(60000, unsigned(20 + i))));
        mirror.set_fault("files/k" + std::to_string(i), stall);
    }
    publish(files);
    std::optional<CommandReply> reply;
    std::thread runner([&] { reply = run(); });
    // Cancelling before all three pieces are counted would leave less in the partials, and the
    // sums below would not hold.
    EXPECT_TRUE(test::wait_until([&] {
        auto events = app.events();
        return !events.empty() && events.back().payload["overallBytesDone"] == 60000;
    }));
    patcher_cancel_flag().store(true);
    runner.join();
    ASSERT_FALSE(reply->ok());
    std::uint64_t kept = 0;
    // This form of file_size throws for a missing file, so a partial that was removed fails the
    // test instead of counting as zero.
    for (int i = 0; i < 3; ++i) kept += std::filesystem::file_size(install / ("k" + std::to_string(i) + ".partial"));
    EXPECT_EQ(kept, 60000u);
    Json last = last_event();
    EXPECT_EQ(last["status"], "cancelled");
    EXPECT_EQ(last["overallBytesDone"], kept);
    EXPECT_EQ(last["overallBytesTotal"], 180000);
}

// Pause while a trickling manifest (more than ten seconds of it) is still out ends the run there,
// before any progress.
TEST_F(PatchRun, ACancelWhileTheManifestTricklesEndsTheRun) {
    // Trailing spaces leave the JSON valid. At 16 bytes every 100 ms the 2000 spaces take 125
    // pieces, about 12.5 seconds.
    mirror.set_file("manifest.json", manifest_json({serve("a", "abc")}) + std::string(2000, ' '));
    mirror.set_fault("manifest.json", Fault{.chunk_size = 16, .chunk_delay = std::chrono::milliseconds(100)});
    std::optional<CommandReply> reply;
    std::thread runner([&] { reply = run(); });
    // Once the request is out the run has already cleared the flag, so a cancel set from here on
    // is not lost.
    EXPECT_TRUE(test::wait_until([&] { return !mirror.requests_for("manifest.json").empty(); }));
    patcher_cancel_flag().store(true);
    runner.join();
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error(), "operation cancelled by user");
    EXPECT_TRUE(app.events().empty());
    EXPECT_EQ(downloads(), 0u);
}

TEST_F(PatchRun, CancelGivenBeforeTheRunIsCleared) {
    publish({serve("a", "abc")});
    patcher_cancel_flag().store(true);
    ASSERT_TRUE(run().ok());
    EXPECT_EQ(test::read_file(install / "a"), "abc");
}

TEST_F(PatchRun, FailureBeforeThePlanSendsNoEventAndKeepsTheCacheFile) {
    Fault gone;
    gone.status = 404;
    mirror.set_fault("manifest.json", gone);
    auto reply = run();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "couldn't reach manifest server: HTTP 404 Not Found");
    EXPECT_TRUE(app.events().empty());
    // The cache home is new for each test, so the file could exist only if this run had written
    // it.
    EXPECT_FALSE(std::filesystem::exists(home.cache_file()));
}

struct UnsafeCase {
    const char* name;
    const char* path;
};

class PatchRunUnsafe : public PatchRun, public ::testing::WithParamInterface<UnsafeCase> {};

// A manifest that names a place outside the install folder writes nothing anywhere.
TEST_P(PatchRunUnsafe, NothingIsWrittenOutsideTheInstallFolder) {
    auto before = std::filesystem::current_path();
    // The bytes are really served with a matching digest, so if the path were accepted nothing
    // else would keep the file from being written.
    ManifestFile evil = serve("evil", "pwned");
    evil.path = GetParam().path;
    // The harmless file is listed first and still not fetched, so one bad path rejects the
    // manifest as a whole.
    publish({serve("fine", "ok"), evil});
    auto reply = run();
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().rfind("install path is unsafe: ", 0), 0u);
    EXPECT_TRUE(app.events().empty());
    EXPECT_EQ(downloads(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
    // On POSIX a backslash is an ordinary character, so "C:\\x" could turn up as a plain file name
    // in the working directory or in the install folder; both places are looked at.
    EXPECT_FALSE(std::filesystem::exists(before / "C:\\x"));
    EXPECT_FALSE(std::filesystem::exists(install / "C:\\x"));
    EXPECT_FALSE(std::filesystem::exists("/etc/x"));
    std::size_t entries = 0;
    // The iterator throws when the folder is missing, so the count of zero also needs the run to
    // have created install and left it empty.
    for (auto it = std::filesystem::recursive_directory_iterator(install);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 0u);
}

// A path that names the install folder itself would put its partial file beside the folder.
TEST_F(PatchRun, PathNamingTheInstallFolderItselfWritesNothingBesideIt) {
    // All three resolve to the install folder itself. "Data/.." does so only after normalising,
    // although it begins with a name that looks like something inside the folder.
    for (const char* path : {"", ".", "Data/.."}) {
        ManifestFile self = serve("self", "x");
        self.path = path;
        publish({self});
        auto reply = run();
        ASSERT_FALSE(reply.ok()) << path;
        EXPECT_EQ(reply.error(), "install path is unsafe: path escapes install root");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "install.partial"));
        EXPECT_EQ(downloads(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchRunUnsafe,
                         ::testing::Values(UnsafeCase{"climbs_out", "../x"}, UnsafeCase{"posix_absolute", "/etc/x"},
                                           UnsafeCase{"drive_absolute", "C:\\x"}),
                         test::RowName());

TEST_F(PatchRun, RepairHashesAgainInsteadOfTrustingTheCache) {
    auto file = serve("a.mpq", "good bytes");
    std::filesystem::create_directories(install);
    std::ofstream(install / "a.mpq") << "good bytes";
    publish({file});
    // A cache entry that says the file on disk is wrong.
    {
        struct stat st {};
        ::stat((install / "a.mpq").c_str(), &st);
        // The entry carries the file's real modification time and its true size of 10 bytes, so
        // only the digest is wrong. A repair that believed it would download the file again; none
        // being fetched shows that the file was hashed.
        HashCache stale(home.cache_file(), {{"a.mpq", CacheEntry{mtime_ms_of(st), 10, sha256_of("bad bytes!")}}});
        ASSERT_TRUE(stale.save().ok());
    }
    ASSERT_TRUE(run("patcher_repair").ok());
    EXPECT_EQ(downloads(), 0u);
    // The repair also replaces the wrong digest, so a later run that does use the cache finds the
    // right one.
    EXPECT_EQ(load_hash_cache(home.cache_file())->lookup("a.mpq")->sha256, file.sha256);
}

TEST_F(PatchRun, SwitchedOffFileIsNotDownloaded) {
    std::filesystem::create_directories(install);
    // The list is in lower case while the manifest mixes cases, so the file is skipped only if
    // letter case is ignored in the match.
    std::ofstream(install / ".brisvale-features.json") << R"({"disabled": ["data/cache/soundcache-patch-15595.mpq"]})";
    publish({serve("Data/Cache/SoundCache-patch-15595.MPQ", "hd"), serve("b", "b")});
    ASSERT_TRUE(run().ok());
    // The one download is b: a switched-off file is left out without failing the run or holding
    // back the others.
    EXPECT_EQ(downloads(), 1u);
    EXPECT_FALSE(std::filesystem::exists(install / "Data/Cache/SoundCache-patch-15595.MPQ"));
}

}  // namespace
}  // namespace brisvale::patcher
