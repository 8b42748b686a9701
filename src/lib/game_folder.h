#pragma once
// Helpers shared by the game folder commands (launch, realm list, caches, add-ons, WTF backup).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

#include "lib/text/debug_quote.h"
#include "lib/text/utf8.h"

namespace brisvale {

// The install folder as the operating system resolves it (absolute, every link, `.` and `..`
// resolved). The first step of every game folder command: every later path is built on this with
// join_under_root. The text is used unchanged (no trimming, no emptiness test); a plain file
// resolves as well as a folder and the caller's later steps fail on it. On failure: "{install_dir}:
// {os error}", which each caller wraps in the first variant of its own error kind.
Result<std::filesystem::path, std::string> canonical_install_dir(std::string_view install_dir);

// A path as text for answers and log fields; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// None, or Some("text") for an optional text in debug output.
std::string debug_optional(const std::optional<std::string>& text);

}  // namespace brisvale
