// The filter variable: default, prefix matching by module, most specific directive, empty and
// unparsable values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/log/filter.h"
#include "support/case_name.h"

namespace brisvale::log {
namespace {

constexpr std::string_view kLib = "brisvale_launcher_lib";
constexpr std::string_view kPatcher = "brisvale_launcher_lib::commands::patcher";
constexpr std::string_view kOther = "hyper::client";
// Starts with all of kLib but goes on without "::", so a plain text prefix test would wrongly take
// it for a module of kLib.
constexpr std::string_view kLookalike = "brisvale_launcher_libx";

struct FilterCase {
    const char* name;
    // Nothing means the variable is unset, which gives the default filter; an empty text is a
    // value of its own and lets nothing through.
    std::optional<std::string> variable;
    Level level;
    // A view, so it must point at text that outlives the table, as the constants above do.
    std::string_view target;
    bool enabled;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, Decides) {
    const auto& c = GetParam();
    EXPECT_EQ(Filter::from_variable(c.variable).enabled(c.level, c.target), c.enabled);
}

// A row can show which rule decided. With "info,brisvale_launcher_lib[run]=trace", Debug for kLib
// is refused: had the text been unparsable, the default would have let it through, so the text was
// accepted and "info" decided. In the "longer_directive" row both directives match kPatcher, and
// the longer one, trace, wins although it comes first. "brisvale=trace" does not match kLib
// because "_" follows the prefix instead of "::", and with no bare level given even Error is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterTable,
    ::testing::Values(
        FilterCase{"unset_own_debug", std::nullopt, Level::Debug, kLib, true},
        FilterCase{"unset_own_module_debug", std::nullopt, Level::Debug, kPatcher, true},
        FilterCase{"unset_own_trace", std::nullopt, Level::Trace, kPatcher, false},
        FilterCase{"unset_other_info", std::nullopt, Level::Info, kOther, true},
        FilterCase{"unset_other_debug", std::nullopt, Level::Debug, kOther, false},
        FilterCase{"unset_lookalike_is_not_a_module", std::nullopt, Level::Debug, kLookalike, false},
        FilterCase{"empty_lets_nothing_through", "", Level::Error, kLib, false},
        FilterCase{"unparsable_level_gives_default", "brisvale_launcher_lib=loud", Level::Debug, kLib, true},
        FilterCase{"unparsable_level_gives_default_other", "brisvale_launcher_lib=loud", Level::Debug, kOther, false},
        FilterCase{"not_valid_text_gives_default", std::string("warn,\xFF\xFE"), Level::Debug, kLib, true},
        FilterCase{"unparsable_target_gives_default", "bad target=info", Level::Debug, kPatcher, true},
        FilterCase{"bare_level", "warn", Level::Info, kLib, false},
        FilterCase{"bare_level_passes_warn", "WARN", Level::Warn, kOther, true},
        FilterCase{"numeric_level", "4", Level::Debug, kOther, true},
        FilterCase{"most_specific_wins_quiet_module", "debug,brisvale_launcher_lib::commands::patcher=warn",
                   Level::Info, kPatcher, false},
        FilterCase{"most_specific_wins_parent_still_debug", "debug,brisvale_launcher_lib::commands::patcher=warn",
                   Level::Debug, kLib, true},
        FilterCase{"longer_directive_wins_whatever_order",
                   "brisvale_launcher_lib::commands=trace,brisvale_launcher_lib=error", Level::Trace, kPatcher, true},
        FilterCase{"prefix_only_on_module_boundary", "brisvale=trace", Level::Error, kLib, false},
        FilterCase{"target_only_directive_no_default", "brisvale_launcher_lib=info", Level::Error, kOther, false},
        FilterCase{"bare_target_allows_everything", "brisvale_launcher_lib", Level::Trace, kPatcher, true},
        FilterCase{"off_for_module", "info,brisvale_launcher_lib::commands::patcher=off", Level::Error, kPatcher,
                   false},
        FilterCase{"off_everywhere", "off", Level::Error, kLib, false},
        FilterCase{"blanks_and_empty_parts", " info , ,brisvale_launcher_lib = trace ", Level::Trace, kLib, true},
        FilterCase{"span_directive_matches_no_event", "info,brisvale_launcher_lib[run]=trace", Level::Debug, kLib,
                   false}),
    test::RowName());

// Calls parse directly because from_variable turns a refusal into the default filter, which would
// hide it. In the last text "info" alone is fine, so one bad directive refuses the whole value.
TEST(FilterParse, RefusesMalformedDirectives) {
    for (const char* bad : {"=info", "a=b=c", "target=", "tar get", "x[span", "info,é=debug"}) {
        EXPECT_FALSE(Filter::parse(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace brisvale::log
