/*
 * Parses a comma-separated filter text into directives and decides from them whether an event
 * passes. Parsing gives each non-empty part a target and a highest level, and one bad part rejects
 * the whole text. The check picks the matching directive with the longest target and compares
 * levels; when none matches, the event is refused.
 */
#include "lib/log/filter.h"

#include <algorithm>
#include <cctype>

#include "lib/text/ascii.h"

namespace brisvale::log {

namespace {

std::optional<int> parse_level(std::string_view s) {
    const std::string lower = ascii_lower(s);
    if (lower == "off" || lower == "0") return 0;
    if (lower == "error" || lower == "1") return 1;
    if (lower == "warn" || lower == "2") return 2;
    if (lower == "info" || lower == "3") return 3;
    if (lower == "debug" || lower == "4") return 4;
    if (lower == "trace" || lower == "5") return 5;
    return std::nullopt;
}

bool valid_target(std::string_view t) {
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char above 127 can have.
        auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == ':' || c == '-';
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The target equals the directive's or lies below it in the module tree.
bool target_matches(std::string_view directive, std::string_view target) {
    if (directive.empty()) return true;
    if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) return false;
    // Directive "a" matches "a" and "a::b" but not "ab", since "::" must follow the prefix.
    return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

}  // namespace

std::optional<Filter> Filter::parse(std::string_view spec) {
    Filter f;
    while (true) {
        auto comma = spec.find(',');
        auto part = trim(spec.substr(0, comma));
        if (!part.empty()) {
            Directive d;
            auto eq = part.find('=');
            std::string_view lhs = part.substr(0, eq);
            if (eq == std::string_view::npos) {
                // A part without "=" is tried as a level first, so "info" or "3" never becomes a
                // target name. Its target stays empty and so matches everything.
                if (auto level = parse_level(part)) {
                    d.max_level = *level;
                    f.directives_.push_back(std::move(d));
                    if (comma == std::string_view::npos) break;
                    spec.remove_prefix(comma + 1);
                    continue;
                }
                d.max_level = 5;  // a bare target allows every level
            } else {
                auto level = parse_level(trim(part.substr(eq + 1)));
                if (!level) return std::nullopt;
                d.max_level = *level;
            }
            lhs = trim(lhs);
            // The text inside the brackets is dropped and only has_span records it. The target
            // before "[" may be empty here, whereas "=debug" without a span is rejected.
            if (auto open = lhs.find('['); open != std::string_view::npos) {
                if (lhs.back() != ']') return std::nullopt;
                d.has_span = true;
                lhs = lhs.substr(0, open);
                if (!lhs.empty() && !valid_target(lhs)) return std::nullopt;
            } else if (!valid_target(lhs)) {
                return std::nullopt;
            }
            d.target = std::string(lhs);
            f.directives_.push_back(std::move(d));
        }
        if (comma == std::string_view::npos) break;
        spec.remove_prefix(comma + 1);
    }
    return f;
}

// Dereferencing without a check relies on kDefaultFilter parsing, so any edit to that constant
// must keep it valid.
Filter Filter::default_filter() { return *parse(kDefaultFilter); }

Filter Filter::from_variable(const std::optional<std::string>& value) {
    if (!value) return default_filter();
    if (auto f = parse(*value)) return *f;
    return default_filter();
}

bool Filter::enabled(Level level, std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        if (d.has_span || !target_matches(d.target, target)) continue;
        // The most specific directive decides; of equally specific ones the later one.
        if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
    }
    // With the default filter, debug (4) passes for "brisvale_launcher_lib::commands::auth", whose
    // longest match allows 4, but fails for other targets, where "info" allows 3. A level of 0
    // blocks everything, as Error is already 1.
    return best != nullptr && static_cast<int>(level) <= best->max_level;
}

}  // namespace brisvale::log
