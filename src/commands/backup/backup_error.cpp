#include "commands/backup/backup_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace brisvale {
namespace {

constexpr std::array<std::string_view, 5> kTexts = {
    "install dir invalid: {}",
    "no WTF folder found \u2014 have you run the game once?",
    "i/o error: {}",
    "zip error: {}",
    "unsafe path: {}",
};

}  // namespace

std::string BackupError::message() const {
    return fmt::format(fmt::runtime(kTexts[static_cast<std::size_t>(kind)]), detail);
}

}  // namespace brisvale
