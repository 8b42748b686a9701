/*
 * Checks how the text of an update feed and the running version, 0.1.17 throughout, become an
 * offer, no offer or an error. The result has two layers: the outer one fails when the feed can't
 * be used, and the inner one is empty when the feed is fine but has nothing newer. Most cases
 * build their JSON with one helper and vary the version or the platform entries.
 */
#include <gtest/gtest.h>

#include "platform/updater/update_feed.h"
#include "support/case_name.h"

namespace brisvale::updater {
namespace {

// Both arguments are pasted in unescaped: the version lands inside quotes, while the platforms
// must be a complete JSON value.
std::string feed(
    const std::string& version,
    const std::string& platforms = R"({"linux-x86_64": {"url": "https://example.test/pkg", "signature": "c2ln"}})") {
    return R"({"version": ")" + version + R"(", "notes": "Fixes", "pub_date": "2026-12-16T10:00:00Z", "platforms": )" +
           platforms + "}";
}

struct OfferCase {
    std::string version;
    bool offered;
};

class FeedOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FeedOffer, OffersOnlyNewerThanTheRunningVersion) {
    auto result = read_update_feed(feed(GetParam().version), "0.1.17");
    // No offer still counts as success, so the outer result must hold for every row, including
    // those that expect false.
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->has_value(), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Versions, FeedOffer,
                         ::testing::Values(OfferCase{"0.1.18", true}, OfferCase{"0.2.0", true},
                                           OfferCase{"1.0.0", true}, OfferCase{"v0.1.18", true},
                                           OfferCase{"0.1.17", false}, OfferCase{"0.1.16", false},
                                           OfferCase{"0.1.17-rc.1", false}, OfferCase{"0.1.18-beta.1", true},
                                           OfferCase{"0.0.99", false}),
                         [](const auto& info) { return test::case_name(info.param.version); });

TEST(UpdateFeed, OfferCarriesThePlatformEntryAndNotes) {
    auto result = read_update_feed(feed("0.1.18"), "0.1.17");
    ASSERT_TRUE(result && result->has_value());
    // The first dereference opens the result, the second the optional offer inside it.
    const UpdateOffer& offer = **result;
    EXPECT_EQ(offer.version, "0.1.18");
    EXPECT_EQ(offer.notes, "Fixes");
    EXPECT_EQ(offer.pub_date, "2026-12-16T10:00:00Z");
    EXPECT_EQ(offer.url, "https://example.test/pkg");
    EXPECT_EQ(offer.signature, "c2ln");
}

TEST(UpdateFeed, NotesAndDateMayBeAbsent) {
    auto result =
        read_update_feed(R"({"version": "0.1.18", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
                         "0.1.17");
    ASSERT_TRUE(result && result->has_value());
    // The two absences look different to a caller: missing notes become an empty string, a missing
    // date stays unset.
    EXPECT_EQ((*result)->notes, "");
    EXPECT_FALSE((*result)->pub_date);
}

TEST(UpdateFeed, AnOlderVersionNeedsNoPlatformEntry) {
    // The same empty platforms object is an error once the version is 0.1.18, so an entry is
    // required only when there is something to offer.
    auto result = read_update_feed(R"({"version": "0.1.17", "platforms": {}})", "0.1.17");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
}

struct BadFeed {
    const char* name;
    std::string text;
    UpdateErrorKind kind;
};

TEST(UpdateFeed, MalformedFeedsAreErrors) {
    // Rows about platform entries use 0.1.18, because an older version would be accepted without
    // one. A feed with only a Windows entry is well formed and gets NoPackage; a Linux entry that
    // lacks its signature or has an empty URL makes the feed malformed.
    const BadFeed cases[] = {
        {"not json", "<html>", UpdateErrorKind::FeedMalformed},
        {"a list", "[]", UpdateErrorKind::FeedMalformed},
        {"no version", R"({"platforms": {}})", UpdateErrorKind::FeedMalformed},
        {"version a number", R"({"version": 18})", UpdateErrorKind::FeedMalformed},
        {"version not semantic", feed("0.1.18.1"), UpdateErrorKind::FeedMalformed},
        {"no platforms", R"({"version": "0.1.18"})", UpdateErrorKind::FeedMalformed},
        {"only windows", feed("0.1.18", R"({"windows-x86_64": {"url": "u", "signature": "s"}})"),
         UpdateErrorKind::NoPackage},
        {"no signature", feed("0.1.18", R"({"linux-x86_64": {"url": "u"}})"), UpdateErrorKind::FeedMalformed},
        {"empty url", feed("0.1.18", R"({"linux-x86_64": {"url": "", "signature": "s"}})"),
         UpdateErrorKind::FeedMalformed},
    };
    for (const auto& c : cases) {
        auto result = read_update_feed(c.text, "0.1.17");
        // Reading the error needs a failed result, so a feed that is wrongly accepted ends the
        // test here, with its row named.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
    }
}

TEST(UpdateFeed, NoPackageTextNamesThePlatform) {
    auto result = read_update_feed(feed("0.1.18", "{}"), "0.1.17");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "update feed has no package for linux-x86_64");
}

}  // namespace
}  // namespace brisvale::updater
