#include "lib/files/temp_sibling.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <fmt/format.h>

#include "lib/files/open_regular.h"

namespace brisvale {

std::filesystem::path sibling_name(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::path candidate = target;
    candidate += fmt::format(".brisvale-{}-{:x}-{}", ::getpid(), stamp, counter.fetch_add(1));
    return candidate;
}

Result<TempSibling, int> create_temp_sibling(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = sibling_name(target);
        // Exclusive: never opens what is already there, whatever it is.
        auto made = open_regular(candidate, O_WRONLY | O_CREAT | O_EXCL, Links::Refuse, 0666);
        if (made) return TempSibling{std::move(candidate), std::move(made).value()};
        if (made.error().errnum != EEXIST) return Err(made.error().errnum);
    }
    return Err(EEXIST);
}

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace brisvale
