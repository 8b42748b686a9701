/*
 * Creates a socket file by binding alone; nothing listens on it, so it is only a name of a special
 * kind.
 */
#include "support/socket_file.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace brisvale::test {

UniqueFd bind_socket_at(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict bound leaves one byte for the closing zero, which the zeroed address already
    // holds.
    if (path.string().size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

}  // namespace brisvale::test
