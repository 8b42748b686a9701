#include "commands/patcher/download_worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "commands/patcher/patcher_cancel.h"
#include "commands/patcher/patcher_http.h"
#include "patcher_fixtures.h"
#include "support/file_size_limit.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"

namespace brisvale::patcher {
namespace {

using test::Fault;
using test::noise;
using test::sha256_of;
using test::TestMirror;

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
        return ManifestFile{path, bytes.size(), sha256_of(bytes), mirror.url(path), "", ""};
    }
    std::filesystem::path target(const std::string& path) { return dir.path() / path; }
    std::string partial_of(const std::string& path) { return test::read_file(partial_path_for(target(path))); }
    bool partial_exists(const std::string& path) { return std::filesystem::exists(partial_path_for(target(path))); }
    std::vector<std::string> ranges(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& r : mirror.requests_for(path)) out.push_back(r.header("Range").value_or("-"));
        return out;
    }
    // Waits (bounded) until the download has received at least `n` bytes.
    void wait_for_bytes(std::uint64_t n) {
        ASSERT_TRUE(test::wait_until([&] { return progress->file_bytes_done.load() >= n; }))
            << progress->file_bytes_done.load() << " of " << n << " bytes";
    }
    // Downloads `file` from a mirror that sends one piece of `piece` bytes and then nothing, and
    // cancels once the piece is in.
    std::optional<DownloadStatus> cancel_during_a_stall(const ManifestFile& file, std::uint64_t piece) {
        Fault stall;
        stall.stall_after = piece;
        stall.chunk_size = piece;
        mirror.set_fault(file.path, stall);
        auto ctx = context();
        std::optional<DownloadStatus> result;
        std::thread worker([&] { result = download_patch_file(target(file.path), file, ctx); });
        wait_for_bytes(piece);
        patcher_cancel_flag().store(true);
        worker.join();
        return result;
    }

    TestMirror mirror;
    TempDir dir;
    std::shared_ptr<PatchProgressState> progress = std::make_shared<PatchProgressState>(0);
    std::shared_ptr<HashCache> cache = std::make_shared<HashCache>(dir.path() / "cache.json", CacheMap{});
    std::shared_ptr<RunControl> control = std::make_shared<RunControl>();
};

TEST_F(DownloadWorker, FreshDownloadIsVerifiedMovedAndCached) {
    auto bytes = noise(300000, 1);
    auto file = serve("Data/a.mpq", bytes);
    for (auto& c : file.sha256) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto result = patch_file_task(file, target("Data/a.mpq"), context());
    ASSERT_TRUE(result.ok()) << result.error().error.message();
    EXPECT_EQ(sha256_of(test::read_file(target("Data/a.mpq"))), sha256_of(bytes));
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

// What a download does with a partial file and with the replies to its requests. The manifest
// lists `file` (its size may be overridden); the mirror serves `served` (default: `file`).
struct RangeCase {
    const char* name;
    std::string file;
    std::optional<std::string> partial;  // left by an earlier attempt or run
    std::vector<Fault> faults;           // taken one request after the other
    std::vector<std::string> ranges;     // Range of each request, "-" for none
    std::string error;                   // "" for success, else the text after "download failed for <path>: "
    std::optional<std::string> served = std::nullopt;
    std::optional<std::uint64_t> size = std::nullopt;
    std::optional<std::string> partial_after = std::nullopt;  // nullopt: no partial file after
};

TEST_F(DownloadWorker, PartialFilesAndRangedReplies) {
    const std::string bytes = noise(90000, 2);
    const std::string other = noise(90000, 99);
    const RangeCase cases[] = {
        {"a shorter partial is read back and continued", bytes, bytes.substr(0, 30000), {}, {"bytes=30000-"}, ""},
        {"a partial as long as the file is fetched whole", bytes, bytes, {}, {"-"}, ""},
        {"a partial longer than the file is fetched whole", bytes, bytes + "tail", {}, {"-"}, ""},
        {"a cut body is continued by the second attempt",
         bytes,
         std::nullopt,
         {Fault{.cut_after = 40000, .chunk_size = 40000, .times = 1}},
         {"-", "bytes=40000-"},
         ""},
        // The whole file despite Range: the body replaces the partial file instead of being
        // appended to it, so the first attempt already succeeds, even over a wrong partial.
        {"an ignored Range starts from zero",
         bytes,
         other.substr(0, 50000),
         {Fault{.ignore_range = true}},
         {"bytes=50000-"},
         ""},
        {"a 206 that starts elsewhere starts from zero",
         bytes,
         bytes.substr(0, 30000),
         {Fault{.range_start_override = 1000, .times = 1}},
         {"bytes=30000-", "-"},
         ""},
        {"a 416 for another length starts from zero",
         bytes,
         other.substr(0, 30000),
         {Fault{.status = 416, .headers = {{"Content-Range", "bytes */20000"}}, .times = 1}},
         {"bytes=30000-", "-"},
         ""},
        {"a 416 without Content-Range starts from zero",
         bytes,
         bytes.substr(0, 30000),
         {Fault{.status = 416, .times = 1}},
         {"bytes=30000-", "-"},
         ""},
        // The mirror's file is complete at the partial's length, which is shorter than the
        // manifest says: a failed attempt (the partial stays for the next one), not a success.
        {"a 416 at the partial's length fails that attempt and the next continues the partial",
         bytes,
         bytes.substr(0, 30000),
         {Fault{.status = 416, .headers = {{"Content-Range", "bytes */30000"}}, .times = 1}},
         {"bytes=30000-", "bytes=30000-"},
         ""},
        // A mirror that holds a shorter file than the manifest lists: every answer is a failure
        // that names the sizes, and the partial keeps the mirror's bytes.
        {"a mirror file shorter than the manifest's size fails",
         bytes,
         bytes.substr(0, 30000),
         {},
         {"bytes=30000-", "-", "bytes=20000-"},
         "size mismatch: got 20000 bytes, manifest says 90000",
         bytes.substr(0, 20000),
         std::nullopt,
         bytes.substr(0, 20000)},
        {"a manifest size above the file's fails",
         "abcdef",
         std::nullopt,
         {},
         {"-", "bytes=6-"},
         "size mismatch: got 6 bytes, manifest says 1000000000000000",
         std::nullopt,
         1000000000000000ull,
         std::string("abcdef")},
        // Bytes beyond the manifest's size are never written: the body is given up at once.
        {"a manifest size below the file's fails",
         bytes,
         std::nullopt,
         {},
         {"-", "-"},
         "size mismatch: more than the manifest's 1000 bytes",
         std::nullopt,
         1000},
        // Without Content-Length a body that ends early looks complete to the HTTP client; the
        // size says otherwise, and the next attempt continues it.
        {"a body without length that ends early is continued",
         bytes,
         std::nullopt,
         {Fault{.cut_after = 40000, .no_content_length = true, .chunk_size = 40000, .times = 1}},
         {"-", "bytes=40000-"},
         ""},
        {"a file of size 0 drops any partial and asks without Range", "", std::string("junk"), {}, {"-"}, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const RangeCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = "case" + std::to_string(i) + ".bin";
        ManifestFile file = serve(path, c.file);
        if (c.served) mirror.set_file(path, *c.served);
        if (c.size) file.size = *c.size;
        mirror.set_faults(path, c.faults);
        if (c.partial) dir.write(path + ".partial", *c.partial);
        progress->overall_bytes_done.store(0);

        auto result = download_patch_file(target(path), file, context());

        EXPECT_EQ(ranges(path), c.ranges);
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok()) << result.error().error.message();
            // A regular file of the listed size, an empty one included: a missing target reads
            // back as no bytes and would pass the digest check of a file of size 0.
            EXPECT_EQ(std::filesystem::symlink_status(target(path)).type(), std::filesystem::file_type::regular);
            std::error_code ec;
            EXPECT_EQ(std::filesystem::file_size(target(path), ec), c.file.size());
            EXPECT_FALSE(ec) << ec.message();
            EXPECT_EQ(sha256_of(test::read_file(target(path))), sha256_of(c.file));
            EXPECT_EQ(progress->overall_bytes_done.load(), c.file.size());
        } else {
            EXPECT_EQ(result.ok() ? "success" : result.error().error.message(),
                      "download failed for " + path + ": " + c.error);
            EXPECT_FALSE(std::filesystem::exists(target(path)));
            // A failed download leaves counted what its partial keeps for the next run.
            EXPECT_EQ(progress->overall_bytes_done.load(), c.partial_after ? c.partial_after->size() : 0u);
        }
        EXPECT_EQ(partial_exists(path), c.partial_after.has_value());
        if (c.partial_after) {
            EXPECT_EQ(sha256_of(partial_of(path)), sha256_of(*c.partial_after));
        }
    }
}

// One partial file reached through two spellings of its folder (here a link to it): while one
// download writes it, a second is refused at once, asks the mirror for nothing and leaves the
// file alone; the first one puts the whole file in place.
TEST_F(DownloadWorker, ASecondWriterOfOnePartialIsRefused) {
    const auto real = dir.path() / "real";
    const auto alias = dir.path() / "alias";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, alias);
    const std::string bytes = noise(200000, 30);
    const ManifestFile file = serve("z.MPQ", bytes);
    Fault stall_once;
    stall_once.stall_after = 50000;
    stall_once.chunk_size = 50000;
    stall_once.times = 1;
    mirror.set_fault("z.MPQ", stall_once);
    auto ctx = context();

    std::optional<DownloadStatus> first;
    std::thread worker([&] { first = download_patch_file(real / "z.MPQ", file, ctx); });
    const bool streaming = test::wait_until([&] { return progress->file_bytes_done.load() == 50000u; });
    const std::string partial_before = test::read_file(real / "z.MPQ.partial");
    auto second = download_patch_file(alias / "z.MPQ", file, ctx);
    const std::string partial_after = test::read_file(real / "z.MPQ.partial");
    const auto asked = mirror.requests_for("z.MPQ").size();
    mirror.release_stalls();
    worker.join();

    ASSERT_TRUE(streaming);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().error.message(),
              "download failed for z.MPQ: another download is writing " + (alias / "z.MPQ.partial").string());
    EXPECT_FALSE(second.error().stopped_by_run);
    EXPECT_EQ(partial_after, partial_before);
    EXPECT_EQ(asked, 1u);
    ASSERT_TRUE(first->ok()) << first->error().error.message();
    EXPECT_EQ(sha256_of(test::read_file(real / "z.MPQ")), sha256_of(bytes));
    EXPECT_FALSE(std::filesystem::exists(real / "z.MPQ.partial"));
}

// A partial file that is a symbolic link (to a file elsewhere, or to nothing) is not written
// through and not put in place: the download fails, saying so, before it asks the mirror, and
// leaves the link and what it leads to as they were.
TEST_F(DownloadWorker, APartialThatIsALinkIsNeverFollowed) {
    struct Case {
        const char* name;
        bool destination_exists;
    } cases[] = {{"link_to_a_file", true}, {"dangling_link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Data/") + c.name + ".MPQ";
        const auto file = serve(path, noise(5000, 32));
        const auto destination = dir.path() / (std::string(c.name) + "-elsewhere");
        if (c.destination_exists) dir.write(destination.filename().string(), "kept as it is");
        std::filesystem::create_directories(target(path).parent_path());
        const auto partial = partial_path_for(target(path));
        std::filesystem::create_symlink(destination, partial);

        auto result = download_patch_file(target(path), file, context());

        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().error.message(), "couldn't write to install folder: " + partial.string() +
                                                      " is a symbolic link, which a download never writes through");
        EXPECT_TRUE(mirror.requests_for(path).empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target(path))));
        EXPECT_TRUE(std::filesystem::is_symlink(partial));
        EXPECT_EQ(std::filesystem::exists(destination), c.destination_exists);
        if (c.destination_exists) {
            EXPECT_EQ(test::read_file(destination), "kept as it is");
        }
    }
}

TEST_F(DownloadWorker, CutTwiceFailsAndKeepsThePartial) {
    auto bytes = noise(150000, 5);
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
    auto bytes = noise(20000, 6);
    auto file = serve("f.bin", bytes);
    Fault lie;
    lie.body_override = noise(20000, 7);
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

TEST_F(DownloadWorker, TargetThatCannotBeReplacedKeepsTheCompletePartial) {
    auto bytes = noise(1000, 10);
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
// piece stays flushed in the partial file and the second attempt stops at once.
TEST_F(DownloadWorker, CancelActsDuringAStall) {
    auto bytes = noise(100000, 11);
    auto result = cancel_during_a_stall(serve("m.bin", bytes), 25000);
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().error.message(), "operation cancelled by user");
    EXPECT_FALSE(result->error().stopped_by_run);
    EXPECT_EQ(partial_of("m.bin"), bytes.substr(0, 25000));
    EXPECT_FALSE(std::filesystem::exists(target("m.bin")));
}

// A cancel ends attempt 0 as a failed attempt, and attempt 1 sees the cancel while it would read
// the partial file back, so it asks for nothing more; the counters end at what the partial keeps,
// which the run's last progress shows.
TEST_F(DownloadWorker, CancelInTheFirstAttemptLeavesTheKeptBytesCountedAndAsksNoMore) {
    auto bytes = noise(100000, 16);
    auto result = cancel_during_a_stall(serve("q.bin", bytes), 25000);
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().error.kind, PatchErrorKind::CancelledByUser);
    EXPECT_EQ(progress->overall_bytes_done.load(), 25000u);
    EXPECT_EQ(progress->file_bytes_done.load(), 25000u);
    EXPECT_EQ(sha256_of(partial_of("q.bin")), sha256_of(bytes.substr(0, 25000)));
    EXPECT_EQ(ranges("q.bin"), std::vector<std::string>{"-"});
}

TEST_F(DownloadWorker, StallTimeOutEndsTheDownload) {
    auto file = serve("n.bin", noise(50000, 12));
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
    auto file = serve("o.bin", noise(80000, 13));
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
    control->failed_at(9);                                        // a later file: no reason to stop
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
    auto file = serve("p.bin", noise(30000, 14));
    Fault lie;
    lie.body_override = noise(30000, 15);
    mirror.set_fault("p.bin", lie);
    ASSERT_FALSE(download_patch_file(target("p.bin"), file, context()).ok());
    EXPECT_EQ(progress->overall_bytes_done.load(), 7000u);

    PatchProgressState state(10);
    state.add_bytes(5);
    state.take_back(9);
    EXPECT_EQ(state.overall_bytes_done.load(), 0u);
    EXPECT_EQ(state.file_bytes_done.load(), 0u);
}

// The second attempt re-reads a large partial file before it asks for the rest; a cancel given
// by then is seen while that partial is read, not only once a reply arrives. The partial it
// keeps counts all the same.
TEST_F(DownloadWorker, CancelIsSeenWhileAPartialIsReadBack) {
    auto bytes = noise(4 << 20, 17);
    auto file = serve("r.bin", bytes);
    dir.write("r.bin.partial", bytes.substr(0, 3 << 20));
    patcher_cancel_flag().store(true);
    auto result = download_patch_file(target("r.bin"), file, context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.kind, PatchErrorKind::CancelledByUser);
    EXPECT_TRUE(mirror.requests_for("r.bin").empty());
    EXPECT_EQ(sha256_of(partial_of("r.bin")), sha256_of(bytes.substr(0, 3 << 20)));
    EXPECT_EQ(progress->overall_bytes_done.load(), std::uint64_t(3 << 20));
}

// A partial file that cannot be read back (a folder in its place) fails both attempts before any
// request and is left as it is.
TEST_F(DownloadWorker, PartialThatCannotBeReadBackIsAWriteFailure) {
    auto file = serve("s.bin", noise(200000, 18));
    dir.write("s.bin.partial/inside", "a folder where the partial file goes");
    auto result = patch_file_task(file, target("s.bin"), context());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().error.message(),
              "couldn't write to install folder: " + partial_path_for(target("s.bin")).string() +
                  ": Is a directory (os error 21)");
    EXPECT_TRUE(mirror.requests_for("s.bin").empty());
    EXPECT_EQ(dir.read("s.bin.partial/inside"), "a folder where the partial file goes");
    EXPECT_FALSE(cache->lookup("s.bin"));
}

// A disk that fills up in the middle of a download: the write failure is the answer, the partial
// keeps what fitted (the second attempt resumes it and fails the same way) and the target is
// never touched.
TEST_F(DownloadWorker, FullDiskInTheMiddleOfADownload) {
    auto bytes = noise(400000, 19);
    auto file = serve("t.bin", bytes);
    dir.write("t.bin", "the old file");
    auto ctx = context();
    std::string answer = test::run_with_file_size_limit(100000, [&] {
        auto result = patch_file_task(file, target("t.bin"), ctx);
        return result.ok() ? std::string("ok") : result.error().error.message();
    });
    EXPECT_EQ(answer, "couldn't write to install folder: File too large (os error 27)");
    EXPECT_EQ(sha256_of(partial_of("t.bin")), sha256_of(bytes.substr(0, 100000)));
    EXPECT_EQ(dir.read("t.bin"), "the old file");
    EXPECT_EQ(ranges("t.bin"), (std::vector<std::string>{"-", "bytes=100000-"}));
}

}  // namespace
}  // namespace brisvale::patcher
