/*
 * Builds a cache error's message by putting its detail into the format text picked by its kind.
 */
#include "commands/cache/cache_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace brisvale::cache {
namespace {

// Indexed by CacheErrorKind's numeric value, so the order here must match the enum's.
constexpr std::array<std::string_view, 3> kTexts = {
    "install folder not found: {}",
    "unsafe path: {}",
    "i/o error while clearing cache: {}",
};

}  // namespace

std::string CacheError::message() const {
    // fmt::runtime is needed because the format text is chosen at run time.
    return fmt::format(fmt::runtime(kTexts[static_cast<std::size_t>(kind)]), detail);
}

}  // namespace brisvale::cache
