#pragma once
// The install-root guard: every handler that touches the game folder names its targets relative
// to it, and this is the one place that turns such a name into a full path.
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace brisvale {

class InstallPathError {
public:
    enum class Kind { Absolute, Escapes, RootInaccessible };

    static InstallPathError absolute() { return InstallPathError(Kind::Absolute, {}); }
    static InstallPathError escapes() { return InstallPathError(Kind::Escapes, {}); }
    static InstallPathError root_inaccessible(std::string os_text) {
        return InstallPathError(Kind::RootInaccessible, std::move(os_text));
    }

    Kind kind() const { return kind_; }
    // "manifest path is absolute — only relative paths allowed", "path escapes install root" or
    // "install root does not exist or is not accessible: {os text}".
    std::string message() const;

private:
    InstallPathError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    std::string detail_;
};

// Joins `relative` under the canonical form of `root`. Both '/' and '\' separate components; a
// drive prefix ("C:"), a share or a leading separator makes the path absolute; ".." may not climb
// above the root. Only the root is resolved against the file system; the joined components are
// neither resolved nor required to exist. A NUL byte anywhere is refused.
Result<std::filesystem::path, InstallPathError> join_under_root(const std::filesystem::path& root,
                                                                std::string_view relative);

// join_under_root for a caller that already holds the root's canonical form (from canonical_root)
// and joins many names under it: the same rules and results, without resolving the root again.
Result<std::filesystem::path, InstallPathError> join_under_canonical_root(const std::filesystem::path& canonical,
                                                                          std::string_view relative);

// The canonical form of an install folder, or the operating system's text of why there is none.
Result<std::filesystem::path, std::string> canonical_root(const std::filesystem::path& root);

}  // namespace brisvale
