#pragma once
// A Unix socket bound at a name: a special file of the kind a player's tool or another program
// might leave where the launcher expects a file of its own.
#include <filesystem>

#include "lib/files/unique_fd.h"

namespace brisvale::test {

// Binds a new socket at `path` and answers it, open for as long as the test keeps it (the name
// stays after it closes). An empty descriptor when it cannot be made, or when the path is too
// long for a socket's address.
UniqueFd bind_socket_at(const std::filesystem::path& path);

}  // namespace brisvale::test
