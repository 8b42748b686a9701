#include "commands/patcher/download_worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_http.h"
#include "patcher_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"

namespace brisvale::patcher {
namespace {

using test::Fault;
using test::TestMirror;
using testing::pattern_bytes;
using testing::sha_of;

class DownloadWorker : public ::testing::Test {
protected:
    void SetUp() override { patcher_cancel_flag().store(false); }
    void TearDown() override {
        patcher_cancel_flag().store(false);
        mirror.release_stalls();
    }

    DownloadContext context(std::chrono::milliseconds stall = std::chrono::seconds(30)) {
        auto client = patcher_http_client(stall);
        EXPECT_TRUE(client.ok());
        return DownloadContext{client.value(), progress, cache, control};
    }
    ManifestFile serve(const std::string& path, const std::string& bytes) {
        mirror.set_file(path, bytes);
        return ManifestFile{path, bytes.size(), sha_of(bytes), mirror.url(path), "", ""};
    }
    std::filesystem::path target(const std::string& path) { return dir.path() / path; }
    std::string partial_of(const std::string& path) {
        std::ifstream in(partial_path_for(target(path)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool partial_exists(const std::string& path) { return std::filesystem::exists(partial_path_for(target(path))); }
    std::vector<std::string> ranges(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& r : mirror.requests_for(path)) out.push_back(r.header("Range").value_or("-"));
        return out;
    }
    // Waits (bounded) until the download has received at least `n` bytes.
    void wait_for_bytes(std::uint64_t n) {
        for (int i = 0; i < 5000 && progress->file_bytes_done.load() < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(progress->file_bytes_done.load(), n);
    }

    TestMirror mirror;
    TempDir dir;
    std::shared_ptr<PatchProgressState> progress = std::make_shared<PatchProgressState>(0);
    std::shared_ptr<HashCache> cache = std::make_shared<HashCache>(dir.path() / "cache.json", CacheMap{});
    std::shared_ptr<RunControl> control = std::make_shared<RunControl>();
};

TEST_F(DownloadWorker, FreshDownloadIsVerifiedMovedAndCached) {
    auto bytes = pattern_bytes(300000, 1);
    auto file = serve("Data/a.mpq", bytes);
    for (auto& c : file.sha256) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto result = patch_file_task(file, target("Data/a.mpq"), context());
    ASSERT_TRUE(result.ok()) << result.error().error.message();
    EXPECT_EQ(testing::sha_of(testing::read_file(target("Data/a.mpq"))), sha_of(bytes));
    EXPECT_FALSE(partial_exists("Data/a.mpq"));
    EXPECT_EQ(ranges("Data/a.mpq"), std::vector<std::string>{"-"});
    EXPECT_EQ(progress->overall_bytes_done.load(), bytes.size());
    auto entry = cache->lookup("Data/a.mpq");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->sha256, file.sha256);  // the manifest's text as written
    EXPECT_EQ(entry->size, bytes.size());
    auto ua = mirror.requests_for("Data/a.mpq").front().header("User-Agent");
    EXPECT_EQ(ua.value_or(""), "tidewren-launcher/0.1.17");
}

TEST_F(DownloadWorker, ResumesAShorterPartialWithRange) {
    auto bytes = pattern_bytes(200000, 2);
    auto file = serve("b.bin", bytes);
    dir.write("b.bin.partial", bytes.substr(0, 70000));
    ASSERT_TRUE(download_patch_file(target("b.bin"), file, context()).ok());
    EXPECT_EQ(ranges("b.bin"), std::vector<std::string>{"bytes=70000-"});
    EXPECT_EQ(sha_of(testing::read_file(target("b.bin"))), sha_of(bytes));
    EXPECT_EQ(progress->overall_bytes_done.load(), bytes.size());
}

TEST_F(DownloadWorker, PartialAsLongAsTheFileIsFetchedWhole) {
    auto bytes = pattern_bytes(5000, 3);
    auto file = serve("c.bin", bytes);
    dir.write("c.bin.partial", bytes);
    ASSERT_TRUE(download_patch_file(target("c.bin"), file, context()).ok());
    EXPECT_EQ(ranges("c.bin"), std::vector<std::string>{"-"});
}

TEST_F(DownloadWorker, CutBodyIsRetriedFromThePartial) {
    auto bytes = pattern_bytes(150000, 4);
    auto file = serve("d.bin", bytes);
    Fault cut;
    cut.cut_after = 40000;
    cut.chunk_size = 40000;
    cut.times = 1;
    mirror.set_fault("d.bin", cut);
    ASSERT_TRUE(download_patch_file(target("d.bin"), file, context()).ok());
    EXPECT_EQ(ranges("d.bin"), (std::vector<std::string>{"-", "bytes=40000-"}));
    EXPECT_EQ(sha_of(testing::read_file(target("d.bin"))), sha_of(bytes));
    EXPECT_EQ(progress->overall_bytes_done.load(), bytes.size());
}

TEST_F(DownloadWorker, CutTwiceFailsAndKeepsThePartial) {
    auto bytes = pattern_bytes(150000, 5);
    auto file = serve("e.bin", bytes);
    Fault cut;
    cut.cut_after = 30000;
    cut.chunk_size = 30000;
    mirror.set_fault("e.bin", cut);
    auto result = patch_file_task(file, target("e.bin"), context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::DownloadFailed);
    EXPECT_EQ(result.error().error.message().rfind("download failed for e.bin: ", 0), 0u);
    EXPECT_EQ(partial_of("e.bin"), bytes.substr(0, 60000));
    EXPECT_FALSE(std::filesystem::exists(target("e.bin")));
    EXPECT_FALSE(cache->lookup("e.bin"));
}

TEST_F(DownloadWorker, WrongBytesTwiceIsAHashMismatchAndLeavesNothing) {
    auto bytes = pattern_bytes(20000, 6);
    auto file = serve("f.bin", bytes);
    Fault lie;
    lie.body_override = pattern_bytes(20000, 7);
    mirror.set_fault("f.bin", lie);
    cache->insert("f.bin", CacheEntry{1, 1, "stale"});
    auto result = patch_file_task(file, target("f.bin"), context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.message(), "hash mismatch for f.bin after retry \u2014 server may be corrupt");
    EXPECT_EQ(mirror.requests_for("f.bin").size(), 2u);
    EXPECT_FALSE(partial_exists("f.bin"));
    EXPECT_FALSE(std::filesystem::exists(target("f.bin")));
    EXPECT_FALSE(cache->lookup("f.bin"));
    EXPECT_EQ(progress->overall_bytes_done.load(), 0u);
}

TEST_F(DownloadWorker, ManifestDigestOfAnotherLengthNeverMatches) {
    auto file = serve("g.bin", "abc");
    file.sha256 += "0";
    auto result = download_patch_file(target("g.bin"), file, context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::HashMismatch);
}

TEST_F(DownloadWorker, RefusedStatusIsADownloadFailure) {
    auto file = serve("h.bin", "data");
    Fault gone;
    gone.status = 404;
    mirror.set_fault("h.bin", gone);
    auto result = download_patch_file(target("h.bin"), file, context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.message(), "download failed for h.bin: HTTP 404 Not Found");
    EXPECT_EQ(mirror.requests_for("h.bin").size(), 2u);
}

// A mirror that ignores Range answers 200 with the whole file: the body replaces the partial
// file instead of being appended to it, so the first attempt already succeeds.
TEST_F(DownloadWorker, IgnoredRangeStartsFromZero) {
    auto bytes = pattern_bytes(120000, 8);
    auto file = serve("i.bin", bytes);
    dir.write("i.bin.partial", pattern_bytes(50000, 99));  // even a partial that is wrong
    Fault ignore;
    ignore.ignore_range = true;
    mirror.set_fault("i.bin", ignore);
    auto result = download_patch_file(target("i.bin"), file, context());
    ASSERT_TRUE(result.ok()) << result.error().error.message();
    EXPECT_EQ(ranges("i.bin"), std::vector<std::string>{"bytes=50000-"});
    EXPECT_EQ(sha_of(testing::read_file(target("i.bin"))), sha_of(bytes));
    EXPECT_EQ(progress->overall_bytes_done.load(), bytes.size());
}

// A 206 that does not start where the partial file ends is not appended either: the file is
// asked for again from its start.
TEST_F(DownloadWorker, MisplacedPartialContentStartsFromZero) {
    auto bytes = pattern_bytes(90000, 9);
    auto file = serve("j.bin", bytes);
    dir.write("j.bin.partial", bytes.substr(0, 30000));
    Fault misplaced;
    misplaced.range_start_override = 1000;
    misplaced.times = 1;
    mirror.set_fault("j.bin", misplaced);
    auto result = download_patch_file(target("j.bin"), file, context());
    ASSERT_TRUE(result.ok()) << result.error().error.message();
    EXPECT_EQ(ranges("j.bin"), (std::vector<std::string>{"bytes=30000-", "-"}));
    EXPECT_EQ(sha_of(testing::read_file(target("j.bin"))), sha_of(bytes));
    EXPECT_EQ(progress->overall_bytes_done.load(), bytes.size());
}

TEST_F(DownloadWorker, ZeroSizeFileDropsAnyPartialAndAsksWithoutRange) {
    auto file = serve("empty.txt", "");
    dir.write("empty.txt.partial", "junk");
    ASSERT_TRUE(download_patch_file(target("empty.txt"), file, context()).ok());
    EXPECT_EQ(ranges("empty.txt"), std::vector<std::string>{"-"});
    EXPECT_TRUE(std::filesystem::is_regular_file(target("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(target("empty.txt")), 0u);
    EXPECT_FALSE(partial_exists("empty.txt"));
}

TEST_F(DownloadWorker, TargetThatCannotBeReplacedKeepsTheCompletePartial) {
    auto bytes = pattern_bytes(1000, 10);
    auto file = serve("k.bin", bytes);
    dir.write("k.bin/inside", "a folder in the way");
    cache->insert("k.bin", CacheEntry{1, 1, "x"});
    auto result = patch_file_task(file, target("k.bin"), context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::WriteFailed);
    EXPECT_NE(result.error().error.message().find("(os error"), std::string::npos);
    EXPECT_EQ(partial_of("k.bin"), bytes);
    EXPECT_FALSE(cache->lookup("k.bin"));
}

TEST_F(DownloadWorker, ParentThatIsAFileIsAWriteFailure) {
    auto file = serve("l/inner.bin", "x");
    dir.write("l", "a file where the folder goes");
    auto result = download_patch_file(target("l/inner.bin"), file, context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::WriteFailed);
    EXPECT_TRUE(mirror.requests_for("l/inner.bin").empty());
}

// The mirror sends a first piece and then nothing: the cancel is seen during the silence, the
// second attempt resumes from the flushed partial file and stops at once.
TEST_F(DownloadWorker, CancelActsDuringAStall) {
    auto bytes = pattern_bytes(100000, 11);
    auto file = serve("m.bin", bytes);
    Fault stall;
    stall.stall_after = 25000;
    stall.chunk_size = 25000;
    mirror.set_fault("m.bin", stall);
    auto ctx = context();
    std::optional<DownloadStatus> result;
    std::thread worker([&] { result = download_patch_file(target("m.bin"), file, ctx); });
    wait_for_bytes(25000);
    patcher_cancel_flag().store(true);
    worker.join();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().error.message(), "operation cancelled by user");
    EXPECT_FALSE(result->error().stopped_by_run);
    EXPECT_EQ(partial_of("m.bin"), bytes.substr(0, 25000));
    EXPECT_FALSE(std::filesystem::exists(target("m.bin")));
}

// A cancel ends attempt 0 as a failed attempt: its bytes are taken back, and attempt 1 credits
// the partial file it reads back before it, too, stops on the cancel.
TEST_F(DownloadWorker, CancelInTheFirstAttemptIsRolledBackAndTheSecondCreditsThePartial) {
    auto bytes = pattern_bytes(100000, 16);
    auto file = serve("q.bin", bytes);
    Fault stall;
    stall.stall_after = 25000;
    stall.chunk_size = 25000;
    mirror.set_fault("q.bin", stall);
    auto ctx = context();
    std::optional<DownloadStatus> result;
    std::thread worker([&] { result = download_patch_file(target("q.bin"), file, ctx); });
    wait_for_bytes(25000);
    patcher_cancel_flag().store(true);
    worker.join();
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().error.kind, PatchErrorKind::CancelledByUser);
    EXPECT_EQ(progress->overall_bytes_done.load(), 25000u);
    EXPECT_EQ(progress->file_bytes_done.load(), 25000u);
    EXPECT_EQ(partial_of("q.bin"), bytes.substr(0, 25000));
    auto asked = ranges("q.bin");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "-");
    for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], "bytes=25000-");
}

TEST_F(DownloadWorker, StallTimeOutEndsTheDownload) {
    auto file = serve("n.bin", pattern_bytes(50000, 12));
    Fault stall;
    stall.stall_after = 0;
    mirror.set_fault("n.bin", stall);
    auto result = download_patch_file(target("n.bin"), file, context(std::chrono::milliseconds(200)));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::DownloadFailed);
    EXPECT_EQ(result.error().error.message().rfind("download failed for n.bin: ", 0), 0u);
    EXPECT_EQ(mirror.requests_for("n.bin").size(), 2u);
}

TEST_F(DownloadWorker, FailureEarlierInPlanOrderStopsItAtOnceWithoutASecondAttempt) {
    auto file = serve("o.bin", pattern_bytes(80000, 13));
    Fault stall;
    stall.stall_after = 10000;
    stall.chunk_size = 10000;
    mirror.set_fault("o.bin", stall);
    auto ctx = context();
    ctx.position = 4;
    std::optional<DownloadStatus> result;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        result = download_patch_file(target("o.bin"), file, ctx);
        ended = true;
    });
    wait_for_bytes(10000);
    control->failed_at(9);  // a later file: no reason to stop
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several keep-going polls
    EXPECT_FALSE(ended.load());
    control->failed_at(2);
    worker.join();
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->error().stopped_by_run);
    EXPECT_EQ(mirror.requests_for("o.bin").size(), 1u);
}

// Another download's bytes in the shared counters are not taken back by this one's failure,
// and nothing ever goes below zero.
TEST_F(DownloadWorker, RollBackTakesBackOnlyItsOwnBytes) {
    progress->add_bytes(7000);  // counted by a download running beside this one
    auto file = serve("p.bin", pattern_bytes(30000, 14));
    Fault lie;
    lie.body_override = pattern_bytes(30000, 15);
    mirror.set_fault("p.bin", lie);
    ASSERT_FALSE(download_patch_file(target("p.bin"), file, context()).ok());
    EXPECT_EQ(progress->overall_bytes_done.load(), 7000u);

    PatchProgressState state(10);
    state.add_bytes(5);
    state.take_back(9);
    EXPECT_EQ(state.overall_bytes_done.load(), 0u);
    EXPECT_EQ(state.file_bytes_done.load(), 0u);
}

}  // namespace
}  // namespace brisvale::patcher
