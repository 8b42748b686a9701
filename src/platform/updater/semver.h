#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]) and their precedence, to decide whether the
// feed offers something newer than the running launcher.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvale::updater {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// Parses a version; a leading "v" is accepted, build metadata is read and ignored. Nothing for
// text that is not a semantic version (leading zeros, empty identifiers, missing parts).
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: <0, 0, >0. A pre-release sorts before its release; numeric identifiers compare as
// numbers and before alphanumeric ones; a longer identifier list wins when the shared ones tie.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace brisvale::updater
