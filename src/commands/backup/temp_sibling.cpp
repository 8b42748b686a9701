/*
 * Reserves an unused name beside a target by creating the file itself, so the name is already
 * taken when the caller gets the path.
 */
#include "commands/backup/temp_sibling.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

namespace brisvale {

Result<std::filesystem::path, int> create_temp_sibling(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += fmt::format(".brisvale-{}-{:x}-{}", ::getpid(), stamp, counter.fetch_add(1));
        // O_EXCL fails with EEXIST when the name exists, even as a dangling link, so no existing
        // file is opened.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another try, with the next counter value.
        if (errno != EEXIST) return Err(errno);
    }
    return Err(EEXIST);
}

}  // namespace brisvale
