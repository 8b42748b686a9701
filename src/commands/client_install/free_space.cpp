#include "commands/client_install/free_space.h"

#include <sys/statvfs.h>

#include <array>
#include <cstdio>

namespace brisvale::client_install {

std::string size_text(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static constexpr std::array<const char*, 6> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return ok_unit;
    const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
    if (needed <= free) return ok_unit;
    std::string needed_text = size_text(needed);
    std::string free_text = size_text(free);
    if (needed_text == free_text) {
        // Close enough to round alike: the exact counts show which is larger.
        needed_text = std::to_string(needed) + " bytes";
        free_text = std::to_string(free) + " bytes";
    }
    return Err(
        install_error(ClientInstallError::Kind::FilesystemError,
                      "not enough free space in " + folder + ": " + needed_text + " needed, " + free_text + " free"));
}

}  // namespace brisvale::client_install
