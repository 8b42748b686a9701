/*
 * Reads a whole file and passes its bytes on only if they are valid UTF-8, keeping the two kinds
 * of failure apart in one error type.
 */
#include "commands/realmlist/text_file.h"

#include "lib/files/whole_file.h"
#include "lib/text/utf8.h"

namespace brisvale::realmlist {
namespace {

constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace

std::string TextReadError::message_naming(std::string_view shown) const {
    // The flag is tested first because in that case file carries just the path and no system
    // failure to report.
    if (not_utf8) return std::string(shown) + ": " + kNotUtf8;
    return file.message_naming(shown);
}

std::string TextReadError::reason() const {
    if (not_utf8) return kNotUtf8;
    return file.reason();
}

Result<std::string, TextReadError> read_utf8_file(const std::filesystem::path& path) {
    auto bytes = read_regular_file(path, Links::Follow);
    if (!bytes) return Err(TextReadError{std::move(bytes).error()});
    if (!is_valid_utf8(bytes.value())) return Err(TextReadError{FileError{path}, true});
    return std::move(bytes).value();
}

}  // namespace brisvale::realmlist
