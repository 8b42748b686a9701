/*
 * Runs check_for_update and download_and_install against a test mirror and judges them by the
 * returned result, the recorded events and the files left in a temporary folder. The fixture
 * shares one signing key among its tests, while the mirror, the folder and the package belong to a
 * single test. A test first puts files and faults on the mirror, then names them in a feed URL or
 * an UpdateOffer, and only then makes the call. Calls to a trickling server go through ended, so
 * that a missed deadline shows as a failure and not as a hang.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

#include "platform/updater/updater.h"
#include "support/names_in.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "test_signer.h"

namespace brisvale::updater {
namespace {

using namespace std::chrono_literals;
using test::TestMirror;
using test::TestSigner;

struct Recorded {
    std::vector<std::string> names;
    // Empty before the download starts and also when the start event carries no length; names
    // tells the two apart.
    std::optional<std::uint64_t> content_length;
    std::uint64_t progress_total = 0;
};

// The callbacks keep a reference to r, so r has to outlive the returned events and the call they
// are handed to.
DownloadEvents recorder(Recorded& r) {
    DownloadEvents events;
    events.started = [&r](std::optional<std::uint64_t> length) {
        r.names.push_back("Started");
        r.content_length = length;
    };
    events.progress = [&r](std::uint64_t n) {
        // A run of progress events is recorded as one name, because the number of pieces a package
        // arrives in is not fixed. Pieces of 100, 200 and 50 leave a single "Progress" and a total
        // of 350.
        if (r.names.empty() || r.names.back() != "Progress") r.names.push_back("Progress");
        r.progress_total += n;
    };
    events.finished = [&r] { r.names.push_back("Finished"); };
    return events;
}

class DownloadInstall : public ::testing::Test {
protected:
    // One key pair serves the whole suite, so a signature made in any of these tests matches the
    // same public key.
    static void SetUpTestSuite() { signer_ = new TestSigner(); }
    static void TearDownTestSuite() { delete signer_; }
    static TestSigner* signer_;

    TestMirror mirror_;
    TempDir dir_;
    // 28 bytes of script and 614400 of filler make 614428 bytes; the deadline test computes its
    // expected time from this size.
    const std::string package_ = "#!/bin/sh\necho new launcher\n" + std::string(600 * 1024, '#');

    // The version has to be the one in the signature's trusted comment, here 0.1.18, or the
    // install is refused even though the package bytes match.
    UpdateOffer offer(const std::string& signature) {
        return UpdateOffer{"0.1.18", "notes", std::nullopt, mirror_.url("pkg/brisvale-launcher"), signature};
    }
};

TestSigner* DownloadInstall::signer_ = nullptr;

TEST_F(DownloadInstall, SignedPackageReplacesTheTargetWithEventsInOrder) {
    mirror_.set_file("pkg/brisvale-launcher", package_);
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    // The signature goes in as base64 here, while the refusal cases pass it as plain text; both
    // forms have to be accepted.
    auto result = download_and_install(offer(test::base64_of(signer_->sign(package_))), signer_->public_key_base64(),
                                       target, recorder(r));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(dir_.read("brisvale-launcher"), package_);
    EXPECT_EQ(r.names, (std::vector<std::string>{"Started", "Progress", "Finished"}));
    // Comparing the optional with a plain number also fails when no length was announced.
    EXPECT_EQ(r.content_length, package_.size());
    EXPECT_EQ(r.progress_total, package_.size());
}

// Every refusal leaves the running launcher's file as it was, with nothing beside it.
TEST_F(DownloadInstall, RefusalsLeaveTheTargetUntouched) {
    TestSigner other;
    const std::string good = signer_->sign(package_);  // "brisvale-launcher 0.1.18 linux-x86_64"
    // Signs the genuine package with the right key and changes the trusted comment alone, so a
    // refusal can come from nothing but the comment.
    auto signed_with = [&](const std::string& comment) { return signer_->sign(package_, false, comment); };
    test::Fault not_found;
    not_found.status = 404;
    test::Fault cut;
    cut.cut_after = 1000;
    struct Case {
        const char* name;
        std::string served;  // the package bytes the mirror serves
        std::string signature;
        // The rows are filled by position, so a row that gives a message has to spell out the
        // version and the fault before it, even where they equal the defaults.
        std::string version = "0.1.18";  // what the feed offers
        std::optional<test::Fault> fault = std::nullopt;
        std::string message;  // exact, or the beginning when `prefix`
        bool prefix = false;
    };
    const std::string expected_comment = "expected \"brisvale-launcher 0.1.18 linux-x86_64\"";
    // Messages are compared whole, except where the ending varies: the key id of a freshly made
    // key, or the detail of a broken transfer. The row offering 9.9.9 keeps the good signature for
    // 0.1.18, which shows that a genuine old package cannot be passed off under a higher number. A
    // tab in the comment is expected as a backslash and a t.
    const Case cases[] = {
        {"forged package", package_ + "backdoor", good, "0.1.18", std::nullopt,
         "update signature does not match the package"},
        {"another key", package_, other.sign(package_), "0.1.18", std::nullopt,
         "update was signed with another key (key id ", true},
        {"an older build offered as newer", package_, signed_with("brisvale-launcher 0.1.16 linux-x86_64"), "0.1.18",
         std::nullopt,
         "update is signed for another version: trusted comment \"brisvale-launcher 0.1.16 linux-x86_64\", " +
             expected_comment},
        {"a build offered under another number", package_, good, "9.9.9", std::nullopt,
         "update is signed for another version: trusted comment \"brisvale-launcher 0.1.18 linux-x86_64\", expected "
         "\"brisvale-launcher 9.9.9 linux-x86_64\""},
        {"another platform", package_, signed_with("brisvale-launcher 0.1.18 windows-x86_64"), "0.1.18", std::nullopt,
         "update is signed for another version: trusted comment \"brisvale-launcher 0.1.18 windows-x86_64\", " +
             expected_comment},
        {"minisign's own comment", package_, signed_with("timestamp:1765000000\tfile:brisvale-launcher"), "0.1.18",
         std::nullopt,
         "update is signed for another version: trusted comment \"timestamp:1765000000\\tfile:brisvale-launcher\", " +
             expected_comment},
        {"a comment with a trailing blank", package_, signed_with("brisvale-launcher 0.1.18 linux-x86_64 "), "0.1.18",
         std::nullopt,
         "update is signed for another version: trusted comment \"brisvale-launcher 0.1.18 linux-x86_64 \", " +
             expected_comment},
        {"server error", package_, good, "0.1.18", not_found, "update download failed: the server answered HTTP 404"},
        {"cut download", package_, good, "0.1.18", cut, "update download failed: ", true},
    };
    // The mirror is shared by the whole loop, so a numbered path per case (pkg/0, pkg/1 and so on)
    // keeps the file and fault of one case out of the next.
    int n = 0;
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = "pkg/" + std::to_string(n++) + "/brisvale-launcher";
        mirror_.set_file(path, c.served);
        if (c.fault) mirror_.set_fault(path, *c.fault);
        const auto target = dir.write("brisvale-launcher", "old build");
        Recorded r;
        UpdateOffer offered{c.version, "notes", std::nullopt, mirror_.url(path), c.signature};
        auto result = download_and_install(offered, signer_->public_key_base64(), target, recorder(r));
        // Ends the whole test at the first case that is accepted, since reading error() below
        // needs a failed result.
        ASSERT_FALSE(result) << c.name;
        if (c.prefix) {
            EXPECT_TRUE(result.error().message().starts_with(c.message)) << c.name << ": " << result.error().message();
        } else {
            EXPECT_EQ(result.error().message(), c.message) << c.name;
        }
        EXPECT_EQ(dir.read("brisvale-launcher"), "old build") << c.name;
        // Counts the folder's entries: 1 is the target alone, and a leftover temporary file would
        // make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}

// Runs `call` on a thread of its own and answers its result. A call still running after a bound
// that only keeps a broken test from hanging has the mirror stopped under it, which ends it.
template <class Call>
auto ended(TestMirror& mirror, Call call) {
    // launch::async forces a real thread; a deferred call would never become ready in the wait
    // below. The call may capture the caller's locals by reference, because get() returns only
    // after it has ended.
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "still running after 60 s";
        mirror.stop();
    }
    return running.get();
}

// A server that trickles, one byte every 20 s, is never silent for the 30 s stall limit: the
// check ends by the feed's deadline, the download by the package's, which grows with the size the
// package announces.
TEST_F(DownloadInstall, ATricklingServerEndsByItsDeadline) {
    // 20 s between bytes stays under the 30 s stall limit, so only the overall deadlines set below
    // can end these calls.
    const test::Fault trickle{.chunk_size = 1, .chunk_delay = 20s};
    NetworkLimits limits;
    limits.feed_deadline = 300ms;
    // The download is allowed the floor plus the package size divided by the rate, with the rate
    // in bytes per second.
    limits.download_floor = 300ms;
    limits.download_rate = 1 << 20;
    mirror_.set_file("launcher-updates/latest.json",
                     R"({"version":"0.1.18","notes":"n","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})");
    mirror_.set_fault("launcher-updates/latest.json", trickle);
    mirror_.set_file("pkg/brisvale-launcher", package_);
    mirror_.set_fault("pkg/brisvale-launcher", trickle);
    const auto target = dir_.write("brisvale-launcher", "old build");

    auto found =
        ended(mirror_, [&] { return check_for_update(mirror_.url("launcher-updates/latest.json"), "0.1.17", limits); });
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind, UpdateErrorKind::FeedUnreachable);
    EXPECT_TRUE(found.error().message().starts_with("couldn't reach the update feed: the server sent it too slowly: "))
        << found.error().message();

    Recorded r;
    auto installed = ended(mirror_, [&] {
        return download_and_install(offer(test::base64_of(signer_->sign(package_))), signer_->public_key_base64(),
                                    target, recorder(r), limits);
    });
    ASSERT_FALSE(installed);
    // Whole-number division drops the fraction: 614428000 / 1048576 is 585.96, taken as 585, so
    // the message has to say 885 ms.
    const auto allowed = 300 + package_.size() * 1000 / (1 << 20);
    EXPECT_EQ(installed.error().message(),
              "update download failed: the server sent it too slowly: the reply did not "
              "end within " +
                  std::to_string(allowed) + " ms");
    // The announced length has arrived, which is what the deadline is computed from, but the time
    // runs out before a progress event, and a failed download must not report Finished.
    EXPECT_EQ(r.names, std::vector<std::string>{"Started"});
    EXPECT_EQ(test::names_in(dir_.path()), std::set<std::string>{"brisvale-launcher"});
    EXPECT_EQ(dir_.read("brisvale-launcher"), "old build");
}

TEST_F(DownloadInstall, CheckReadsTheFeedOverHttp) {
    mirror_.set_file("launcher-updates/latest.json",
                     R"({"version":"0.1.18","notes":"n","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})");
    auto found = check_for_update(mirror_.url("launcher-updates/latest.json"), "0.1.17");
    ASSERT_TRUE(found) << found.error().message();
    // Two layers are checked: the outer result says the feed could be read, the inner optional
    // that it holds an offer for a launcher at 0.1.17.
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version, "0.1.18");

    // A path that was given no file yields the same error kind as a feed that is sent too slowly.
    auto missing = check_for_update(mirror_.url("nothing.json"), "0.1.17");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, UpdateErrorKind::FeedUnreachable);
}

}  // namespace
}  // namespace brisvale::updater
