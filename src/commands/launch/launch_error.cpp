/*
 * Turns the kind of a failed launch and its detail into one line of text; detail is passed as an
 * argument, so braces in a path stay as they are.
 */
#include "commands/launch/launch_error.h"

#include <fmt/format.h>

namespace brisvale::launch {

std::string LaunchError::message() const {
    switch (kind) {
        case LaunchErrorKind::InstallNotFound: return fmt::format("install folder not found: {}", detail);
        case LaunchErrorKind::ExeMissing:
            return "Wow.exe not found in install folder \u2014 is this the right directory?";
        case LaunchErrorKind::SpawnFailed: return fmt::format("couldn't start Wow.exe: {}", detail);
        case LaunchErrorKind::UnsafePath: return fmt::format("unsafe path: {}", detail);
        // Same wording as SpawnFailed: only kind and the detail tell the two apart.
        case LaunchErrorKind::WtfNotReady: return fmt::format("couldn't start Wow.exe: {}", detail);
    }
    // Only a number cast into the enum from outside it gets here.
    return detail;
}

}  // namespace brisvale::launch
