#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/updater/updater.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "test_signer.h"

namespace brisvale::updater {
namespace {

using test::TestMirror;
using test::TestSigner;

struct Recorded {
    std::vector<std::string> names;
    std::optional<std::uint64_t> content_length;
    std::uint64_t progress_total = 0;
};

DownloadEvents recorder(Recorded& r) {
    DownloadEvents events;
    events.started = [&r](std::optional<std::uint64_t> length) {
        r.names.push_back("Started");
        r.content_length = length;
    };
    events.progress = [&r](std::uint64_t n) {
        if (r.names.empty() || r.names.back() != "Progress") r.names.push_back("Progress");
        r.progress_total += n;
    };
    events.finished = [&r] { r.names.push_back("Finished"); };
    return events;
}

class DownloadInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { signer_ = new TestSigner(); }
    static void TearDownTestSuite() { delete signer_; }
    static TestSigner* signer_;

    TestMirror mirror_;
    TempDir dir_;
    const std::string package_ = "#!/bin/sh\necho new launcher\n" + std::string(600 * 1024, '#');

    UpdateOffer offer(const std::string& signature) {
        return UpdateOffer{"0.1.18", "notes", std::nullopt, mirror_.url("pkg/brisvale-launcher"), signature};
    }
};

TestSigner* DownloadInstall::signer_ = nullptr;

TEST_F(DownloadInstall, SignedPackageReplacesTheTargetWithEventsInOrder) {
    mirror_.set_file("pkg/brisvale-launcher", package_);
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    auto result = download_and_install(offer(test::base64_of(signer_->sign(package_))), signer_->public_key_base64(),
                                       target, recorder(r));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(dir_.read("brisvale-launcher"), package_);
    EXPECT_EQ(r.names, (std::vector<std::string>{"Started", "Progress", "Finished"}));
    EXPECT_EQ(r.content_length, package_.size());
    EXPECT_EQ(r.progress_total, package_.size());
}

TEST_F(DownloadInstall, ForgedPackageIsRefusedAndTheTargetStaysUntouched) {
    mirror_.set_file("pkg/brisvale-launcher", package_ + "backdoor");
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    auto result = download_and_install(offer(signer_->sign(package_)), signer_->public_key_base64(), target, recorder(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "update signature does not match the package");
    EXPECT_EQ(dir_.read("brisvale-launcher"), "old build");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(DownloadInstall, PackageSignedWithAnotherKeyIsRefused) {
    TestSigner other;
    mirror_.set_file("pkg/brisvale-launcher", package_);
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    auto result = download_and_install(offer(other.sign(package_)), signer_->public_key_base64(), target, recorder(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateErrorKind::KeyMismatch);
    EXPECT_EQ(dir_.read("brisvale-launcher"), "old build");
}

TEST_F(DownloadInstall, ServerErrorIsADownloadFailure) {
    test::Fault fault;
    fault.status = 404;
    mirror_.set_fault("pkg/brisvale-launcher", fault);
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    auto result = download_and_install(offer(signer_->sign(package_)), signer_->public_key_base64(), target, recorder(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "update download failed: the server answered HTTP 404");
    EXPECT_TRUE(r.names.empty());
    EXPECT_EQ(dir_.read("brisvale-launcher"), "old build");
}

TEST_F(DownloadInstall, CutDownloadIsAFailure) {
    mirror_.set_file("pkg/brisvale-launcher", package_);
    test::Fault fault;
    fault.cut_after = 1000;
    mirror_.set_fault("pkg/brisvale-launcher", fault);
    const auto target = dir_.write("brisvale-launcher", "old build");
    Recorded r;
    auto result = download_and_install(offer(signer_->sign(package_)), signer_->public_key_base64(), target, recorder(r));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, UpdateErrorKind::DownloadFailed);
    EXPECT_EQ(dir_.read("brisvale-launcher"), "old build");
}

TEST_F(DownloadInstall, CheckReadsTheFeedOverHttp) {
    mirror_.set_file("launcher-updates/latest.json",
                     R"({"version":"0.1.18","notes":"n","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})");
    auto found = check_for_update(mirror_.url("launcher-updates/latest.json"), "0.1.17");
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version, "0.1.18");

    auto missing = check_for_update(mirror_.url("nothing.json"), "0.1.17");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, UpdateErrorKind::FeedUnreachable);
}

}  // namespace
}  // namespace brisvale::updater
