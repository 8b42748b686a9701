/*
 * Parses version text by peeling it from the outside in: a leading "v", the build metadata, the
 * pre-release part, then the three core numbers. Comparison goes through the core numbers first
 * and looks at pre-release identifiers only when those tie. Build metadata is checked but not
 * stored, so versions that differ only there compare as equal.
 */
#include "platform/updater/semver.h"

#include <algorithm>

#include "lib/text/parse_u64.h"

namespace brisvale::updater {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::optional<std::uint64_t> number(std::string_view s) {
    // "0" passes, "01" does not.
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    return parse_u64(s);
}

// Empty pieces are kept, and an empty text yields one empty piece. This is how "1.0.0-a..b" is
// caught: its middle identifier is empty and `is_identifier` refuses it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// Numeric identifiers stay text, so their length isn't bound by 64 bits. "9" sorts before "10"
// because it is shorter; at equal length, text order is number order.
int compare_identifier(const std::string& a, const std::string& b) {
    const bool an = is_digits(a);
    const bool bn = is_digits(b);
    if (an && bn) {
        // Identifiers are free of leading zeros, so the longer number is the larger one.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (an != bn) return an ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
    // Cut before looking for a dash, since build metadata may contain one: in "1.0.0+a-b" there is
    // no pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.')) {
            if (!is_identifier(id)) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    std::string_view pre;
    // Separates "1.0.0" from "1.0.0-": both leave `pre` empty, but the second must be refused.
    bool has_pre = false;
    // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1".
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        has_pre = true;
    }
    auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    SemVer v;
    auto major = number(core[0]);
    auto minor = number(core[1]);
    auto patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (has_pre) {
        for (auto id : split(pre, '.')) {
            if (!is_identifier(id)) return std::nullopt;
            if (is_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            v.pre_release.emplace_back(id);
        }
    }
    return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
    const auto n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (int c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    }
    // With the shared identifiers equal, "1.0.0-rc" sorts before "1.0.0-rc.1".
    if (a.pre_release.size() != b.pre_release.size()) return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
    return 0;
}

}  // namespace brisvale::updater
