#include "commands/addons/addon_error.h"

#include <fmt/format.h>

namespace brisvale::addons {

std::string AddonError::message() const {
    switch (kind) {
        case AddonErrorKind::InstallNotFound: return fmt::format("install folder not found: {}", detail);
        case AddonErrorKind::AddonNotFound: return fmt::format("addon folder not found: {}", detail);
        case AddonErrorKind::Io: return fmt::format("i/o error: {}", detail);
        case AddonErrorKind::UnsafePath: return fmt::format("unsafe path: {}", detail);
    }
    // Only a number cast into the enum from outside it gets here.
    return detail;
}

}  // namespace brisvale::addons
