#include "support/simulated_disk.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

namespace brisvale::test {

std::uint64_t SimulatedDisk::used() const {
    std::uint64_t bytes = 0;
    std::unordered_map<std::uint64_t, std::uint64_t> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder_, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // Files may come and go while a writer works: one gone by now holds nothing.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const auto held = static_cast<std::uint64_t>(st.st_blocks) * 512;
            bytes += held;
            files[st.st_ino] = held;
        }
    }
    if (frees_show_after_.count() > 0) bytes += freed_late(files);
    return bytes;
}

std::uint64_t SimulatedDisk::freed_late(const std::unordered_map<std::uint64_t, std::uint64_t>& files) const {
    const std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (const auto& [inode, bytes] : seen_) {
        if (!files.count(inode)) freed_.push_back(Freed{now, bytes});
    }
    seen_ = files;
    std::erase_if(freed_, [&](const Freed& f) { return now - f.seen >= frees_show_after_; });
    std::uint64_t late = 0;
    for (const Freed& f : freed_) late += f.bytes;
    return late;
}

std::uint64_t SimulatedDisk::free() const {
    const std::uint64_t taken = used();
    return taken >= capacity_ ? 0 : capacity_ - taken;
}

std::function<std::optional<std::uint64_t>(const std::string&, std::uint64_t)> SimulatedDisk::probe() const {
    return [this](const std::string&, std::uint64_t) -> std::optional<std::uint64_t> { return free(); };
}

void SimulatedDisk::settle() {
    (void)used();  // a look, so that files gone since the last one count as freed
    const std::lock_guard lock(mutex_);
    freed_.clear();
}

void SimulatedDisk::note() {
    const std::uint64_t now = used();
    std::uint64_t seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace brisvale::test
