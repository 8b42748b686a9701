/*
 * Turns a name relative to an install root into a full path, working on the name's text alone. The
 * name is tested for absolute forms, cut at either kind of slash, and its dot parts are settled on
 * a stack before anything is appended to the root. One entry point resolves the root on disk and
 * hands it to the other, which expects it already resolved.
 */
#include "lib/install_path.h"

#include <cerrno>
#include <vector>

#include "lib/os_error.h"

namespace brisvale {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_drive(std::string_view s) { return s.size() >= 2 && is_drive_letter(s[0]) && s[1] == ':'; }

// Absolute by the rules of both platforms the client lives on: a POSIX root, a drive with a root
// (C:\x, C:/x) or a share / device path (\\server\share, \\?\C:\x).
bool is_absolute_path(std::string_view s) {
    if (!s.empty() && s[0] == '/') return true;
    if (s.size() >= 2 && is_separator(s[0]) && is_separator(s[1])) return true;
    return starts_with_drive(s) && s.size() >= 3 && is_separator(s[2]);
}

}  // namespace

std::string InstallPathError::message() const {
    switch (kind_) {
        case Kind::Absolute: return "manifest path is absolute \u2014 only relative paths allowed";
        case Kind::Escapes: return "path escapes install root";
        case Kind::RootInaccessible: return "install root does not exist or is not accessible: " + detail_;
    }
    return {};
}

Result<std::filesystem::path, std::string> canonical_root(const std::filesystem::path& root) {
    // System calls end a path at its first NUL, so without this test a shorter path than the one
    // given could be resolved.
    if (root.native().find('\0') != std::string::npos) {
        return Err(std::string("file name contained an unexpected NUL byte"));
    }
    std::error_code ec;
    auto canonical = std::filesystem::canonical(root, ec);
    if (ec) return Err(os_error_text(ec));
    return canonical;
}

Result<std::filesystem::path, InstallPathError> join_under_root(const std::filesystem::path& root,
                                                                std::string_view relative) {
    // Tested before the root is resolved, so that an absolute name is reported as such even when
    // the root is missing.
    if (is_absolute_path(relative)) return Err(InstallPathError::absolute());

    auto canonical = canonical_root(root);
    if (!canonical) return Err(InstallPathError::root_inaccessible(canonical.error()));

    return join_under_canonical_root(canonical.value(), relative);
}

Result<std::filesystem::path, InstallPathError> join_under_canonical_root(const std::filesystem::path& canonical,
                                                                          std::string_view relative) {
    if (is_absolute_path(relative)) return Err(InstallPathError::absolute());
    if (relative.find('\0') != std::string_view::npos) return Err(InstallPathError::escapes());

    std::vector<std::string_view> components;
    bool first = true;
    std::size_t i = 0;
    // A single leading backslash passes is_absolute_path, which wants two there. The loop would
    // drop the empty first part and take \x for x.
    if (!relative.empty() && is_separator(relative[0])) return Err(InstallPathError::absolute());
    // The bound is inclusive, but i ends one past the size after the last part. An empty name
    // gives one empty part, which is skipped, so the result is the root itself.
    while (i <= relative.size()) {
        std::size_t end = i;
        while (end < relative.size() && !is_separator(relative[end])) ++end;
        std::string_view part = relative.substr(i, end - i);
        i = end + 1;
        if (part.empty()) continue;
        if (starts_with_drive(part)) {
            // At the start a drive is a prefix; further in, joining it would replace the path.
            return Err(first ? InstallPathError::absolute() : InstallPathError::escapes());
        }
        first = false;
        if (part == ".") continue;
        if (part == "..") {
            // "a/../b" pushes and pops a, then gives b; in "a/../../b" the second ".." finds the
            // stack empty and is refused.
            if (components.empty()) return Err(InstallPathError::escapes());
            components.pop_back();
            continue;
        }
        components.push_back(part);
    }

    std::filesystem::path result = canonical;
    // No part holds a separator or starts with a drive, so appending one extends the path and
    // cannot replace it.
    for (auto part : components) result /= std::filesystem::path(std::string(part));
    return result;
}

}  // namespace brisvale
