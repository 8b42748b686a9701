#pragma once
// Which events are written: a list of directives read from the environment variable BRISVALE_LOG,
// in the form "info,brisvale_launcher_lib=debug". A bare level sets the level for every target; a
// "target=level" directive applies to that target and to every module below it (the target itself
// or the target followed by "::"); a bare target allows every level for it. Where several
// directives match, the one with the longest target wins. Levels: error, warn, info, debug,
// trace, off (any letter case, or 0 to 5).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/log/log.h"

namespace brisvale::log {

inline constexpr const char* kFilterVariable = "BRISVALE_LOG";
inline constexpr std::string_view kDefaultFilter = "info,brisvale_launcher_lib=debug";

class Filter {
public:
    // Nothing when a directive does not parse.
    static std::optional<Filter> parse(std::string_view spec);
    // The filter for the variable's value: not set or unparsable gives the default filter; set
    // but empty gives a filter without directives, which lets nothing through.
    static Filter from_variable(const std::optional<std::string>& value);
    static Filter default_filter();

    bool enabled(Level level, std::string_view target) const;

private:
    struct Directive {
        std::string target;     // empty: every target
        bool has_span = false;  // "target[span]": only inside spans, which this launcher has none of
        int max_level = 0;      // 0 = off, 1 = error ... 5 = trace
    };
    std::vector<Directive> directives_;
};

}  // namespace brisvale::log
