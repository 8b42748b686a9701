#pragma once
// Whether the file system of the install folder has room for what an extraction will write.
#include <cstdint>
#include <string>

#include "commands/client_install/client_install_error.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Fails with a filesystem error naming the space needed and free when `needed` bytes exceed what
// the file system of `folder` offers an ordinary writer. A file system that cannot tell passes.
Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed);

// A byte count for people: "812 bytes", "1.5 KiB", "15.2 GiB".
std::string size_text(std::uint64_t bytes);

}  // namespace brisvale::client_install
