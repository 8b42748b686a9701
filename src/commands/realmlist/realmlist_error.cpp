#include "commands/realmlist/realmlist_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace brisvale {
namespace {

constexpr std::array<std::string_view, 4> kTexts = {
    "install folder not found or inaccessible: {}",
    "no `Data/<locale>/` folder in install \u2014 is this a Cataclysm install?",
    "couldn't write realmlist.wtf: {}",
    "unsafe path: {}",
};

}  // namespace

std::string RealmlistError::message() const {
    return fmt::format(fmt::runtime(kTexts[static_cast<std::size_t>(kind)]), detail);
}

}  // namespace brisvale
