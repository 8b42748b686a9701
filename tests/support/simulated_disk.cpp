#include "support/simulated_disk.h"

#include <sys/stat.h>

#include <system_error>

namespace brisvale::test {

std::uint64_t SimulatedDisk::used() const {
    std::uint64_t bytes = 0;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder_, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // Files may come and go while a writer works: one gone by now holds nothing.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    return bytes;
}

std::uint64_t SimulatedDisk::free() const {
    const std::uint64_t taken = used();
    return taken >= capacity_ ? 0 : capacity_ - taken;
}

std::function<std::optional<std::uint64_t>(const std::string&, std::uint64_t)> SimulatedDisk::probe() const {
    return [this](const std::string&, std::uint64_t) -> std::optional<std::uint64_t> { return free(); };
}

void SimulatedDisk::note() {
    const std::uint64_t now = used();
    std::uint64_t seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace brisvale::test
