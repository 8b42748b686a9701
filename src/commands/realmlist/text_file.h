#pragma once
// Whole-file reads of the small text files of the game folder (realm lists, Config.wtf). They are
// the player's files: a link the player made there is followed, but nothing at the name that is
// not a regular file is ever waited on (open_regular).
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/files/open_regular.h"
#include "lib/result.h"

namespace brisvale::realmlist {

// Why a text file could not be read.
struct TextReadError {
    FileError file;         // it could not be opened or read
    bool not_utf8 = false;  // it was read, but is not UTF-8 text

    // The file's own error with `shown` for its path: "{shown}: {system text}", "{shown} is a
    // named pipe, not a regular file", "{shown}: stream did not contain valid UTF-8".
    std::string message_naming(std::string_view shown) const;
    // What went wrong, without the file's name: the system's text, "stream did not contain valid
    // UTF-8", or "{path} is a named pipe, not a regular file" (which names it anyway).
    std::string reason() const;
};

// The file as UTF-8 text.
Result<std::string, TextReadError> read_utf8_file(const std::filesystem::path& path);

}  // namespace brisvale::realmlist
