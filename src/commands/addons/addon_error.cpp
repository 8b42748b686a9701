#include "commands/addons/addon_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace brisvale {
namespace {

constexpr std::array<std::string_view, 4> kTexts = {
    "install folder not found: {}",
    "addon folder not found: {}",
    "i/o error: {}",
    "unsafe path: {}",
};

}  // namespace

std::string AddonError::message() const {
    return fmt::format(fmt::runtime(kTexts[static_cast<std::size_t>(kind)]), detail);
}

}  // namespace brisvale
