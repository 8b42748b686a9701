/*
 * Drives the updater through the facility registry, as a named call with JSON arguments and an
 * asynchronous reply. A local mirror serves the configured feed, and the helper turns the reply
 * into a plain return value by blocking on a future. The tests cover the answers of a check, the
 * refusal to install without one, and when a feed named in the environment replaces the configured
 * one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "lib/app_config.h"
#include "platform/facility_registry.h"
#include "platform/test_hooks.h"
#include "platform/updater/updater_facility.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/test_mirror.h"

namespace brisvale::platform {
namespace {

using namespace std::chrono_literals;

// The tests using this feed only check for an update, so the package URL is never fetched.
constexpr const char* kNewerFeed =
    R"({"version":"0.1.18","notes":"Fixes","pub_date":"2026-12-16T10:00:00Z",)"
    R"("platforms":{"linux-x86_64":{"url":"http://127.0.0.1:1/pkg","signature":"c2ln"}}})";

// Calls a facility and waits for its one reply, which comes from a thread of its own.
Result<Json, std::string> call(const FacilityRegistry& registry, const std::string& name, const Json& args,
                               const FacilityContext& ctx) {
    // Shared with the reply callback so that the promise outlives this function: after a timeout,
    // a late reply still has a valid object to set. A second reply would throw, since a promise
    // can be set once.
    auto promise = std::make_shared<std::promise<Result<Json, std::string>>>();
    auto future = promise->get_future();
    const FacilityHandler* handler = registry.find(name);
    // The expectation records the failure but doesn't stop, so the null check below is what
    // prevents the call through a null handler.
    EXPECT_NE(handler, nullptr) << name;
    if (!handler) return Err(std::string("no handler"));
    (*handler)(
        args, [promise](Result<Json, std::string> r) { promise->set_value(std::move(r)); }, ctx);
    if (future.wait_for(10s) != std::future_status::ready) return Err(std::string("no reply"));
    return future.get();
}

class UpdaterFacility : public ::testing::Test {
protected:
    // Each test gets a fresh registry and mirror. The mirror starts without a feed file, so a test
    // that needs one sets it before calling.
    void SetUp() override {
        register_updater_facility(registry_);
        context_.updater.endpoints = {mirror_.url("launcher-updates/latest.json")};
        context_.updater.pubkey = "unused";
        app_ = std::make_shared<test::RecordingApp>();
    }

    // Null hooks stand for a run without automation, which is the default here.
    FacilityContext ctx(TestHooks* hooks = nullptr) { return FacilityContext{context_, app_, nullptr, hooks}; }

    test::TestMirror mirror_;
    FacilityRegistry registry_;
    AppContext context_;
    std::shared_ptr<test::RecordingApp> app_;
};

TEST_F(UpdaterFacility, CheckAnswersNullWhenTheFeedOffersNothingNewer) {
    mirror_.set_file("launcher-updates/latest.json", R"({"version":"0.1.17","platforms":{}})");
    auto answer = call(registry_, "updater.check", Json::object(), ctx());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(answer->is_null());
}

TEST_F(UpdaterFacility, CheckAnswersTheOfferWithAnId) {
    mirror_.set_file("launcher-updates/latest.json", kNewerFeed);
    auto answer = call(registry_, "updater.check", Json::object(), ctx());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["version"], "0.1.18");
    EXPECT_EQ((*answer)["body"], "Fixes");
    EXPECT_EQ((*answer)["date"], "2026-12-16T10:00:00Z");
    EXPECT_TRUE((*answer)["id"].is_number_integer());
    // A repeated check of an unchanged feed must give a new id, so an id belongs to one check and
    // not to a version.
    auto again = call(registry_, "updater.check", Json::object(), ctx());
    ASSERT_TRUE(again);
    EXPECT_NE((*again)["id"], (*answer)["id"]);
}

TEST_F(UpdaterFacility, CheckFailureIsTheErrorText) {
    // No feed file was set on the mirror, hence the 404 in the expected text.
    auto answer = call(registry_, "updater.check", Json::object(), ctx());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "couldn't reach the update feed: the server answered HTTP 404");
}

TEST_F(UpdaterFacility, InstallWithoutACheckIsRefused) {
    // A missing id, a null id and a number no check has handed out get the same refusal.
    for (const Json& args : {Json::object(), Json{{"id", nullptr}}, Json{{"id", 42}}}) {
        auto answer = call(registry_, "updater.downloadAndInstall", args, ctx());
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "no update to install \u2014 check for one first");
    }
    // A refused install must also leave the app untouched, with no event sent to it.
    EXPECT_TRUE(app_->events().empty());
}

TEST_F(UpdaterFacility, TestFeedIsHonouredOnlyUnderAutomationAndOnlyOnLoopback) {
    // Two mirrors with different answers show which feed was read: null means the configured one,
    // 0.1.18 the one from the environment.
    test::TestMirror other;
    other.set_file("feed.json", kNewerFeed);
    mirror_.set_file("launcher-updates/latest.json", R"({"version":"0.1.17","platforms":{}})");
    ScopedEnv feed("BRISVALE_TEST_UPDATE_FEED", other.url("feed.json"));

    auto outside = call(registry_, "updater.check", Json::object(), ctx());
    ASSERT_TRUE(outside) << outside.error();
    EXPECT_TRUE(outside->is_null()) << "without --automation the configured feed is used";

    TestHooks hooks;
    // The variable is unchanged since the previous call, so the hooks alone make the difference.
    auto automated = call(registry_, "updater.check", Json::object(), ctx(&hooks));
    ASSERT_TRUE(automated) << automated.error();
    EXPECT_EQ((*automated)["version"], "0.1.18");

    ScopedEnv remote_feed("BRISVALE_TEST_UPDATE_FEED", "https://example.com/latest.json");
    // The hooks are still passed, so only the address differs from the call that took the test
    // feed. The null answer shows a fall back to the configured feed, not an error.
    auto remote = call(registry_, "updater.check", Json::object(), ctx(&hooks));
    ASSERT_TRUE(remote) << remote.error();
    EXPECT_TRUE(remote->is_null()) << "a feed off the loopback interface is never taken from the environment";
}

}  // namespace
}  // namespace brisvale::platform
