/*
 * Checks how version strings are parsed and ordered. The parameterised suite parses a lower and a
 * higher string and compares them in both directions, so a comparison that ignores the order of
 * its arguments fails. The plain tests cover spellings that must compare equal and strings that
 * must not parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/updater/semver.h"
#include "support/case_name.h"

namespace brisvale::updater {
namespace {

struct OrderCase {
    const char* lower;
    const char* higher;
};

class SemverOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemverOrder, LowerSortsBeforeHigher) {
    auto a = parse_semver(GetParam().lower);
    auto b = parse_semver(GetParam().higher);
    // A failed parse ends the case here, before the results are dereferenced.
    ASSERT_TRUE(a && b);
    EXPECT_LT(compare_semver(*a, *b), 0);
    EXPECT_GT(compare_semver(*b, *a), 0);
}

// 0.1.9 before 0.1.17 and beta.2 before beta.11 need numeric comparison: as text, "9" sorts after
// "17" and "2" after "11".
INSTANTIATE_TEST_SUITE_P(
    Precedence, SemverOrder,
    ::testing::Values(OrderCase{"0.1.17", "0.1.18"}, OrderCase{"0.1.17", "0.2.0"}, OrderCase{"0.1.17", "1.0.0"},
                      OrderCase{"0.1.9", "0.1.17"}, OrderCase{"0.1.18-beta", "0.1.18"},
                      OrderCase{"0.1.17", "0.1.18-rc.1"}, OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"}, OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"},
                      OrderCase{"1.0.0-beta.11", "1.0.0-rc.1"}),
    [](const auto& info) { return test::case_name(std::string(info.param.lower) + "_before_" + info.param.higher); });

TEST(Semver, BuildMetadataAndLeadingVDoNotChangePrecedence) {
    auto plain = parse_semver("0.1.17");
    for (const char* same : {"v0.1.17", "0.1.17+linux.5", "v0.1.17+20261217"}) {
        auto other = parse_semver(same);
        ASSERT_TRUE(other) << same;
        EXPECT_EQ(compare_semver(*plain, *other), 0) << same;
    }
}

TEST(Semver, RejectsWhatIsNotASemanticVersion) {
    // A leading zero is refused both in the core (01) and in a numeric pre-release part (-01).
    for (const char* bad : {"", "0.1", "0.1.17.0", "01.1.17", "0.1.x", "0.1.17-", "0.1.17-beta..1", "0.1.17-01",
                            "latest", "0.1.17+", " 0.1.18"}) {
        EXPECT_FALSE(parse_semver(bad)) << bad;
    }
}

}  // namespace
}  // namespace brisvale::updater
