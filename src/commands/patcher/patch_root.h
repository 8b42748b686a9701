#pragma once
// The install folder of a check or a run once canonicalize_install_root has resolved it. Manifest
// paths are joined below it without resolving it again (join_under_canonical_root); whether it
// is still there is one look, not one resolution per file.
#include <filesystem>
#include <optional>

#include "lib/install_path.h"

namespace brisvale::patcher {

// Nothing while the folder can be looked at; else the guard's own error for a folder that has
// gone ("install root does not exist or is not accessible: {os text}").
std::optional<InstallPathError> install_root_gone(const std::filesystem::path& root);

}  // namespace brisvale::patcher
