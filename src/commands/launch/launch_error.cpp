#include "commands/launch/launch_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace brisvale {
namespace {

constexpr std::array<std::string_view, 4> kTexts = {
    "install folder not found: {}",
    "Wow.exe not found in install folder \u2014 is this the right directory?",
    "couldn't start Wow.exe: {}",
    "unsafe path: {}",
};

}  // namespace

std::string LaunchError::message() const {
    return fmt::format(fmt::runtime(kTexts[static_cast<std::size_t>(kind)]), detail);
}

}  // namespace brisvale
