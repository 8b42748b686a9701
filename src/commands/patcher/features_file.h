#pragma once
// `.brisvale-features.json` in the install folder: the optional client files the player switched
// off. The patch plan leaves every listed path out; the HD toggle adds and removes its one path.
// Entries are kept exactly as read and looked up in the lower-case form of a manifest path.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace brisvale::patcher {

inline constexpr const char* kFeaturesFileName = ".brisvale-features.json";

struct FeaturesFile {
    std::set<std::string> disabled;  // byte order, once each: the order they are written in
};

// The install folder exactly as the caller has it, joined with the file name (no guard).
std::filesystem::path features_file_path(const std::filesystem::path& install_dir);

// The switched-off set. Never fails: a missing, unreadable or malformed file is the empty set, and
// so is anything but a regular file at the name (a link there is not followed, a named pipe not
// waited on).
std::set<std::string> read_features_file(const std::filesystem::path& install_dir);

// The file's text: "{", `  "disabled": [` and one indented JSON string per line, "  ]", "}";
// an empty set keeps both brackets on the key's line. No line feed after the closing brace.
// Fails with the JSON writer's message for a text that is not valid UTF-8.
Result<std::string, std::string> features_file_text(const std::set<std::string>& disabled);

struct FeaturesWriteError {
    enum class Kind { Serialize, Io };
    Kind kind;
    std::string message;  // the JSON writer's message, or the file system's error text
};

// Writes the set. The text goes to a temporary file beside it which is then renamed over the old
// one, so a crash or a full disk never leaves a cut-off file that would read as "nothing off".
// Whatever is at the temporary name is taken away first, never written through or waited on.
// A failure's text names the file it could not write.
Status<FeaturesWriteError> write_features_file(const std::filesystem::path& install_dir,
                                               const std::set<std::string>& disabled);

// Full Unicode lower-casing of a UTF-8 path, the form in which paths are looked up in the set.
std::string lowercase_path(std::string_view path);

}  // namespace brisvale::patcher
