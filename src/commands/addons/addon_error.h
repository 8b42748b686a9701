#pragma once
#include <string>

namespace brisvale::addons {

// Why an add-on command failed; the message is what the page shows.
enum class AddonErrorKind {
    InstallNotFound,  // the failure text of canonical_install_dir
    AddonNotFound,    // the addonId exactly as passed
    Io,               // the operating system's message alone
    UnsafePath,       // the install-path guard's message
};

struct AddonError {
    AddonErrorKind kind;
    std::string detail;

    std::string message() const;
};

}  // namespace brisvale::addons
