#include "commands/client_install/client_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_present.h"
#include "support/digest.h"
#include "support/file_size_limit.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::Fault;
using test::make_zip;
using test::noise;
using test::RecordingApp;
using test::sha256_of;
using test::TestMirror;
using test::ZipEntry;

InstallTuning quick() {
    InstallTuning t;
    t.connect_timeout = std::chrono::milliseconds(2000);
    t.stall_timeout = std::chrono::milliseconds(5000);
    t.retry_wait = std::chrono::milliseconds(5);
    return t;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A small client archive: a folder, a big mixed file, a stored file and a nested one.
std::vector<ZipEntry> client_entries() {
    return {{"Data/", ""},
            {"Data/common.MPQ", noise(400'000, 3) + std::string(200'000, 'c')},
            {"Data/enGB/realmlist.wtf", "set realmlist logon.example\n", false},
            {"Wow.exe", noise(70'000, 4)}};
}

class ClientInstall : public ::testing::Test {
protected:
    ClientInstall() {
        fs::create_directories(install_);
        archive_ = make_zip(client_entries());
        mirror_.set_file("client.zip", archive_);
    }
    ~ClientInstall() override { client_install_cancel_flag().store(false); }

    Status<ClientInstallError> install(std::optional<std::string> sha, InstallTuning tuning = quick()) {
        return client_install_body(app_, install_.string(), mirror_.url("client.zip"), sha, tuning);
    }
    fs::path partial() const { return install_ / kPartialFileName; }
    fs::path marker() const { return install_ / kExtractMarkerName; }
    std::string read(const std::string& relative) const { return dir_.read("install/" + relative); }
    void write_partial(const std::string& bytes) const { dir_.write("install/.client-download.partial", bytes); }

    void expect_client_files() const { expect_client_files_in(install_); }
    static void expect_client_files_in(const fs::path& root) {
        for (const auto& e : client_entries()) {
            if (e.name.back() == '/') {
                EXPECT_TRUE(fs::is_directory(root / e.name)) << e.name;
            } else {
                EXPECT_EQ(sha256_of(test::read_file(root / e.name)), sha256_of(e.data)) << e.name;
            }
        }
        EXPECT_FALSE(fs::exists(root / kPartialFileName));
        EXPECT_FALSE(fs::exists(root / kExtractMarkerName));
    }

    TempDir dir_;
    fs::path install_ = dir_.path() / "install";
    TestMirror mirror_;
    RecordingApp app_;
    std::string archive_;
};

TEST_F(ClientInstall, FreshDownloadIsVerifiedExtractedAndCleanedUp) {
    auto done = install(upper(sha256_of(archive_)));

    ASSERT_TRUE(done.ok()) << done.error().message();
    expect_client_files();
    auto requests = mirror_.requests_for("client.zip");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_FALSE(requests[0].header("Range").has_value());
    EXPECT_FALSE(requests[0].header("User-Agent").has_value());

    auto events = app_.payloads("client:progress");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["phase"], "downloading");
    EXPECT_EQ(events.front()["bytesTotal"], archive_.size());
    EXPECT_EQ(events.back().dump(),
              R"({"phase":"done","currentFile":"","bytesDone":0,"bytesTotal":0,"bytesPerSec":0})");
    bool saw_extracting = false;
    for (const auto& e : events) {
        if (e["phase"] == "extracting") {
            saw_extracting = true;
            EXPECT_EQ(e["bytesTotal"], 600'000u + 28u + 70'000u);
        }
    }
    EXPECT_TRUE(saw_extracting);
}

// The pacing starts 100 ms in the past: a download that arrives in one piece is still shown.
TEST_F(ClientInstall, TheFirstChunkIsReportedAtOnce) {
    const std::string small = make_zip({{"a.txt", "tiny"}});
    mirror_.set_file("client.zip", small);

    auto done = install(sha256_of(small));

    ASSERT_TRUE(done.ok()) << done.error().message();
    auto events = app_.payloads("client:progress");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["phase"], "downloading");
    EXPECT_GT(events.front()["bytesDone"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(events.front()["bytesTotal"], small.size());
    EXPECT_EQ(events.front()["currentFile"], "");
}

// How a download goes on from a partial file and from replies that are cut, stall, ignore the
// range, start elsewhere or carry no length; every row ends with the whole client installed.
struct ResumeCase {
    const char* name;
    std::optional<std::size_t> partial;                       // a partial file of the archive's first bytes
    std::vector<Fault> faults;                                // taken one request after the other
    std::vector<std::string> ranges;                          // Range of each request, "-" for none
    std::optional<std::uint64_t> bytes_total = std::nullopt;  // of every "downloading" event
    std::optional<std::string> wrong_partial = std::nullopt;  // a partial of other bytes instead
    std::chrono::milliseconds stall_timeout = std::chrono::milliseconds(5000);
};

TEST_F(ClientInstall, ResumeAndRestartCases) {
    const std::string size = std::to_string(archive_.size());
    const ResumeCase cases[] = {
        {"a cut body is continued with a ranged request",
         std::nullopt,
         {Fault{.cut_after = 100'000, .times = 1}},
         {"-", "bytes=100000-"},
         archive_.size()},
        {"a partial left by an earlier call is continued", 250'000, {}, {"bytes=250000-"}, archive_.size()},
        {"a stalled reply is given up and continued",
         std::nullopt,
         {Fault{.stall_after = 50'000, .times = 1}},
         {"-", "bytes=50000-"},
         archive_.size(),
         std::nullopt,
         std::chrono::milliseconds(300)},
        {"a 416 for a complete partial goes straight to extraction", archive_.size(), {}, {"bytes=" + size + "-"}},
        // Replies that do not continue the partial file make the download start again from byte 0.
        {"a server that ignores Range",
         std::nullopt,
         {Fault{.ignore_range = true}},
         {"bytes=5000-"},
         archive_.size(),
         std::string(5000, 'x')},
        {"a 206 from another offset",
         std::nullopt,
         {Fault{.range_start_override = 0, .times = 1}},
         {"bytes=5000-", "-"},
         archive_.size(),
         std::string(5000, 'x')},
        {"a 416 for a partial of another length",
         std::nullopt,
         {},
         {"bytes=" + std::to_string(archive_.size() + 10) + "-", "-"},
         archive_.size(),
         std::string(archive_.size() + 10, 'x')},
        // Without a length the total stays 0 and the end of the body counts as completion.
        {"a 200 without a length", std::nullopt, {Fault{.no_content_length = true}}, {"-"}, 0},
        // A 206 without a length: the total is what was there when it began.
        {"a 206 without a length", 250'000, {Fault{.no_content_length = true}}, {"bytes=250000-"}, 250'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        TestMirror mirror;
        RecordingApp app;
        mirror.set_file("client.zip", archive_);
        mirror.set_faults("client.zip", c.faults);
        if (c.partial) fresh.write(kPartialFileName, archive_.substr(0, *c.partial));
        if (c.wrong_partial) fresh.write(kPartialFileName, *c.wrong_partial);
        InstallTuning tuning = quick();
        tuning.stall_timeout = c.stall_timeout;

        auto done =
            client_install_body(app, fresh.path().string(), mirror.url("client.zip"), sha256_of(archive_), tuning);

        ASSERT_TRUE(done.ok()) << done.error().message();
        expect_client_files_in(fresh.path());
        std::vector<std::string> ranges;
        for (const auto& r : mirror.requests_for("client.zip")) ranges.push_back(r.header("Range").value_or("-"));
        EXPECT_EQ(ranges, c.ranges);
        if (c.bytes_total) {
            for (const auto& e : app.payloads("client:progress")) {
                if (e["phase"] == "downloading") {
                    EXPECT_EQ(e["bytesTotal"], *c.bytes_total);
                }
            }
        }
    }
}

// Without a length nothing tells a body cut short from a whole one: the digest catches it.
TEST_F(ClientInstall, ABodyWithoutLengthCutShortIsCaughtByTheDigest) {
    mirror_.set_fault("client.zip", Fault{.cut_after = 100'000, .no_content_length = true});
    auto done = install(sha256_of(archive_));
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "hash mismatch \u2014 server may be corrupt or zip URL is wrong");
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 1u);
}

// Failed sends and cut bodies spend one budget of five retries: the sixth failure of any kind
// ends the call with the text of its own kind.
TEST_F(ClientInstall, FailuresOfEveryKindShareOneRetryBudget) {
    const Fault no_reply{.close_without_reply = true, .times = 3};
    const Fault cut{.cut_after = 1000, .times = 3};

    mirror_.set_faults("client.zip", {no_reply, cut});
    auto sends_first = install(std::nullopt);
    ASSERT_FALSE(sends_first.ok());
    EXPECT_EQ(sends_first.error().message(), "download failed: stream truncated after 5 retries (got 3000 of " +
                                                 std::to_string(archive_.size()) + " bytes)");
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 6u);

    fs::remove(partial());
    TestMirror other;
    other.set_file("client.zip", archive_);
    other.set_faults("client.zip", {cut, no_reply});
    auto bodies_first = client_install_body(app_, install_.string(), other.url("client.zip"), std::nullopt, quick());
    ASSERT_FALSE(bodies_first.ok());
    const std::string text = bodies_first.error().message();
    EXPECT_EQ(text.rfind("download failed: ", 0), 0u) << text;
    EXPECT_NE(text.find(" (after 5 retries)"), std::string::npos) << text;
    EXPECT_EQ(other.requests_for("client.zip").size(), 6u);
    EXPECT_EQ(sha256_of(read(kPartialFileName)), sha256_of(archive_.substr(0, 3000)));
}

TEST_F(ClientInstall, APartialThatCannotBeReadBackFailsBeforeAnyRequest) {
    fs::create_directories(partial() / "inside");
    auto done = install(std::nullopt);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "filesystem error: " + partial().string() + ": Is a directory (os error 21)");
    EXPECT_TRUE(mirror_.requests().empty());
    EXPECT_TRUE(fs::is_directory(partial() / "inside"));
}

// A disk that fills up during the download: the write failure ends the call at once and the
// partial keeps what fitted, for a later call to continue.
TEST_F(ClientInstall, AFullDiskEndsTheDownloadAndKeepsWhatFitted) {
    std::string answer = test::run_with_file_size_limit(200'000, [&] {
        auto done = install(sha256_of(archive_));
        return done.ok() ? std::string("ok") : done.error().message();
    });
    EXPECT_EQ(answer, "filesystem error: File too large (os error 27)");
    EXPECT_EQ(sha256_of(read(kPartialFileName)), sha256_of(archive_.substr(0, 200'000)));
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 1u);
    EXPECT_FALSE(fs::exists(install_ / "Wow.exe"));
}

// The 404 carries a page of its own, as real servers send one: none of its bytes may count as
// the archive's, so no download event is sent.
TEST_F(ClientInstall, AnErrorStatusFailsAtOnceAndKeepsThePartial) {
    write_partial("abc");
    mirror_.set_fault("client.zip", Fault{.status = 404,
                                          .body_override = "<html><body>" + std::string(4096, 'n') + "</body></html>"});

    auto done = install(std::nullopt);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "download failed: HTTP 404 Not Found");
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 1u);
    EXPECT_EQ(read(kPartialFileName), "abc");
    EXPECT_TRUE(app_.payloads("client:progress").empty());
}

TEST_F(ClientInstall, AHashMismatchDeletesTheDownload) {
    for (const std::string& expected : {std::string(64, '0'), " " + sha256_of(archive_), std::string()}) {
        auto done = install(expected);
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().message(), "hash mismatch \u2014 server may be corrupt or zip URL is wrong");
        EXPECT_FALSE(fs::exists(partial()));
        EXPECT_FALSE(fs::exists(install_ / "Wow.exe"));
    }
}

// One install per folder, however it is spelt: while an install downloads, a second one in the
// same folder, through a link to it or in a folder inside it is refused at once and asks the
// server for nothing, and the first one ends as if it had been alone.
TEST_F(ClientInstall, ASecondInstallOnTheFolderIsRefusedAtOnce) {
    fs::create_directories(install_ / "inner");
    fs::create_directory_symlink(install_, dir_.path() / "alias");
    mirror_.set_fault("client.zip", Fault{.stall_after = 1000, .times = 1});
    std::optional<Status<ClientInstallError>> first;
    std::thread runner([&] { first = install(sha256_of(archive_)); });
    const bool streaming = test::wait_until([&] {
        std::error_code ec;
        return fs::file_size(partial(), ec) == 1000u;
    });
    std::vector<std::string> answers;
    for (const fs::path& folder : {install_, dir_.path() / "alias", install_ / "inner"}) {
        auto second = client_install_body(app_, folder.string(), mirror_.url("client.zip"), std::nullopt, quick());
        answers.push_back(second.ok() ? "ok" : second.error().message());
    }
    const auto asked = mirror_.requests_for("client.zip").size();
    mirror_.release_stalls();
    runner.join();

    ASSERT_TRUE(streaming);
    EXPECT_EQ(answers, std::vector<std::string>(3, "a client install is already running for this install folder"));
    EXPECT_EQ(asked, 1u);
    ASSERT_TRUE(first->ok()) << first->error().message();
    EXPECT_FALSE(fs::exists(install_ / "inner" / kPartialFileName));
    expect_client_files();
}

// An archive that another writer holds (another launcher, say) is neither continued nor emptied:
// the install is refused and the file keeps its bytes.
TEST_F(ClientInstall, AnArchiveThatAnotherWriterHoldsIsLeftAlone) {
    write_partial(archive_.substr(0, 5000));
    const int other = ::open(partial().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    auto done = install(sha256_of(archive_));
    ::close(other);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "a client install is already running for this install folder");
    EXPECT_TRUE(mirror_.requests().empty());
    EXPECT_EQ(sha256_of(read(kPartialFileName)), sha256_of(archive_.substr(0, 5000)));
}

// The reply sends 1000 bytes and then nothing: a cancel given once those bytes are in the
// partial file is seen during the silence.
TEST_F(ClientInstall, CancelActsDuringAStall) {
    mirror_.set_fault("client.zip", Fault{.stall_after = 1000});
    InstallTuning t = quick();
    t.stall_timeout = std::chrono::milliseconds(60'000);
    std::thread canceller([&] {
        std::error_code ec;
        test::wait_until([&] { return fs::file_size(partial(), ec) == 1000u; });
        client_install_cancel_flag().store(true);
    });

    auto done = install(std::nullopt, t);
    canceller.join();

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "operation cancelled by user");
    EXPECT_EQ(fs::file_size(partial()), 1000u);
}

// The first reply breaks off at once and the call waits a minute before the next attempt; a
// cancel given once that reply has ended ends the wait.
TEST_F(ClientInstall, CancelActsDuringARetryWait) {
    mirror_.set_fault("client.zip", Fault{.cut_after = 0});
    InstallTuning t = quick();
    t.retry_wait = std::chrono::milliseconds(60'000);
    std::thread canceller([&] {
        test::wait_until([&] { return mirror_.finished_replies() > 0; });
        client_install_cancel_flag().store(true);
    });

    const auto started = std::chrono::steady_clock::now();
    auto done = install(std::nullopt, t);
    canceller.join();

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "operation cancelled by user");
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, t.retry_wait / 2);
}

TEST_F(ClientInstall, FailuresAfterFiveRetriesCarryTheirTexts) {
    mirror_.set_fault("client.zip", Fault{.cut_after = 1000});
    auto cut = install(std::nullopt);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message(), "download failed: stream truncated after 5 retries (got 6000 of " +
                                         std::to_string(archive_.size()) + " bytes)");
    EXPECT_EQ(mirror_.requests_for("client.zip").size(), 6u);

    auto bad_url = client_install_body(app_, install_.string(), "ftp://127.0.0.1/client.zip", std::nullopt, quick());
    ASSERT_FALSE(bad_url.ok());
    const std::string text = bad_url.error().message();
    EXPECT_EQ(text.rfind("download failed: ", 0), 0u) << text;
    EXPECT_NE(text.find(" (after 5 retries)"), std::string::npos) << text;
}

TEST_F(ClientInstall, AMissingInstallFolderIsRefusedBeforeAnyRequest) {
    const std::string missing = (dir_.path() / "nope").string();
    auto done = client_install_body(app_, missing, mirror_.url("client.zip"), std::nullopt, quick());
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "install root does not exist: " + missing);
    EXPECT_TRUE(mirror_.requests().empty());
    EXPECT_FALSE(fs::exists(missing));
}

// --- extraction ---

TEST_F(ClientInstall, UnsafeEntryNamesStopTheExtractionWithoutWritingOutside) {
    const char* names[] = {"../evil.txt",
                           "/tmp/brisvale-abs-evil.txt",
                           "Data/../../evil.txt",
                           "C:/evil.txt",
                           ".client-download.partial",
                           "./.brisvale-extract-incomplete",
                           ".CLIENT-DOWNLOAD.PARTIAL",
                           "Data/common.MPQ.brisvale-extract",
                           "Data/Sub.BRISVALE-EXTRACT/f.bin"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir fresh;
        const fs::path root = fresh.path() / "install";
        fs::create_directories(root);
        TestMirror mirror;
        mirror.set_file("client.zip", make_zip({{"good.txt", "fine"}, {name, "evil"}, {"after.txt", "late"}}));

        auto done = client_install_body(app_, root.string(), mirror.url("client.zip"), std::nullopt, quick());

        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().message(), std::string("install path is unsafe: zip entry has unsafe path: ") + name);
        EXPECT_TRUE(fs::exists(root / "good.txt"));
        EXPECT_FALSE(fs::exists(root / "after.txt"));
        EXPECT_FALSE(fs::exists(fresh.path() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/tmp/brisvale-abs-evil.txt"));
        EXPECT_TRUE(fs::exists(root / kExtractMarkerName));
        EXPECT_EQ(fresh.read("install/.brisvale-extract-incomplete"), "extract in progress\n");
        EXPECT_FALSE(client_present(root.string()));
    }
}

TEST_F(ClientInstall, BackslashNamesLandLikeForwardSlashNames) {
    mirror_.set_file("client.zip", make_zip({{"Data\\Sub\\", ""}, {"Data\\enUS\\realmlist.wtf", "set realmlist x\n"}}));

    auto done = install(std::nullopt);

    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_TRUE(fs::is_directory(install_ / "Data/Sub"));
    EXPECT_EQ(read("Data/enUS/realmlist.wtf"), "set realmlist x\n");
    bool seen = false;
    for (const auto& e : app_.payloads("client:progress")) {
        if (e["phase"] == "extracting") {
            EXPECT_EQ(e["currentFile"], "Data/enUS/realmlist.wtf");
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(ClientInstall, ABadCrcIsMalformedAndTheArchiveIsFetchedAfreshNextTime) {
    const std::string payload = noise(100'000, 9);
    mirror_.set_file("client.zip",
                     test::corrupt_stored_data(make_zip({{"Wow.exe", payload, false}}), payload.substr(40'000, 64)));

    auto broken = install(std::nullopt);

    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message().rfind("zip is malformed: ", 0), 0u) << broken.error().message();
    EXPECT_NE(broken.error().message().find("CRC"), std::string::npos);
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_TRUE(fs::exists(marker()));

    mirror_.set_file("client.zip", archive_);
    auto fixed = install(sha256_of(archive_));
    ASSERT_TRUE(fixed.ok()) << fixed.error().message();
    expect_client_files();
    auto requests = mirror_.requests_for("client.zip");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].header("Range").has_value());
}

// An archive whose digest was given and matched is the server's archive: when it turns out not
// to be a valid ZIP, downloading it again would bring the same bytes, so it stays, and the next
// call goes straight to its extraction. Without a digest to vouch for it, it is deleted (above).
TEST_F(ClientInstall, AVerifiedArchiveThatIsMalformedIsKept) {
    const std::string payload = noise(100'000, 9);
    const std::string broken =
        test::corrupt_stored_data(make_zip({{"Wow.exe", payload, false}}), payload.substr(40'000, 64));
    mirror_.set_file("client.zip", broken);

    for (int call = 0; call < 2; ++call) {
        auto done = install(sha256_of(broken));
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().message().rfind("zip is malformed: ", 0), 0u) << done.error().message();
        EXPECT_EQ(sha256_of(read(kPartialFileName)), sha256_of(broken));
        EXPECT_TRUE(fs::exists(marker()));
    }
    auto requests = mirror_.requests_for("client.zip");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Range").has_value());
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(broken.size()) + "-");
}

TEST_F(ClientInstall, NotAZipArchiveIsMalformed) {
    mirror_.set_file("client.zip", std::string(5000, 'n'));
    auto done = install(std::nullopt);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message().rfind("zip is malformed: ", 0), 0u) << done.error().message();
}

TEST_F(ClientInstall, CancelDuringExtractionLeavesTheMarker) {
    app_.on_event = [](std::string_view, const Json& e) {
        if (e["phase"] == "extracting") client_install_cancel_flag().store(true);
    };
    auto done = install(std::nullopt);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "operation cancelled by user");
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(install_ / "Wow.exe"));
    EXPECT_FALSE(client_present(install_.string()));
}

TEST_F(ClientInstall, AMarkerThatCannotBeWrittenIsAnError) {
    fs::create_directories(marker());  // a folder where the marker file goes

    auto done = install(std::nullopt);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(),
              "filesystem error: create " + marker().string() + ": Is a directory (os error 21)");
    EXPECT_FALSE(fs::exists(install_ / "Wow.exe"));
}

TEST_F(ClientInstall, AnEntryThatNamesAFileAsAFolderFails) {
    dir_.write("install/Data", "a file, not a folder");
    auto done = install(std::nullopt);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message().rfind("filesystem error: mkdir " + (install_ / "Data").string() + ": ", 0), 0u)
        << done.error().message();
}

// Only file data counts as progress: a folder entry and an empty file are made without an event.
TEST_F(ClientInstall, FolderAndEmptyFileEntriesSendNoEvent) {
    mirror_.set_file("client.zip",
                     make_zip({{"Empty/", ""}, {"Logs\\", ""}, {"zero.txt", ""}, {"Wow.exe", noise(5000, 6)}}));

    auto done = install(std::nullopt);

    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_TRUE(fs::is_directory(install_ / "Empty"));
    EXPECT_TRUE(fs::is_directory(install_ / "Logs"));
    ASSERT_TRUE(fs::is_regular_file(install_ / "zero.txt"));
    EXPECT_EQ(fs::file_size(install_ / "zero.txt"), 0u);
    std::vector<std::string> extracting;
    for (const auto& e : app_.payloads("client:progress")) {
        if (e["phase"] == "extracting") extracting.push_back(e["currentFile"]);
    }
    EXPECT_EQ(extracting, std::vector<std::string>{"Wow.exe"});
}

// Events only inform the page: one the host fails to deliver does not end the install.
TEST_F(ClientInstall, AFailedEventDeliveryIsIgnored) {
    app_.on_event = [](std::string_view, const Json&) { throw std::runtime_error("webview gone"); };

    auto done = install(sha256_of(archive_));

    ASSERT_TRUE(done.ok()) << done.error().message();
    expect_client_files();
    EXPECT_EQ(app_.payloads("client:progress").back()["phase"], "done");
}

TEST_F(ClientInstall, ExistingFilesAreOverwritten) {
    dir_.write("install/Wow.exe", std::string(1'000'000, 'o'));
    // What the user set up stays: a file made executable, a link that keeps a file elsewhere.
    fs::permissions(install_ / "Wow.exe", fs::perms::owner_exec, fs::perm_options::add);
    dir_.write("elsewhere/common.MPQ", "old");
    fs::create_directories(install_ / "Data");
    fs::create_symlink(dir_.path() / "elsewhere/common.MPQ", install_ / "Data/common.MPQ");

    auto done = install(std::nullopt);

    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_EQ(read("Wow.exe"), client_entries()[3].data);
    EXPECT_NE(fs::status(install_ / "Wow.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::is_symlink(install_ / "Data/common.MPQ"));
    EXPECT_EQ(sha256_of(dir_.read("elsewhere/common.MPQ")), sha256_of(client_entries()[1].data));
}

}  // namespace
}  // namespace brisvale::client_install
