/*
 * Works out disk usage by walking the folder afresh for each figure and mapping every regular
 * file's inode to the bytes of its blocks. Nothing watches the folder in between: a removal is
 * noticed only when a walk is compared with what earlier ones left in the mutable members, which
 * is why const methods change state under the mutex. In used(), held_by_snapshot must run before
 * freed_late, since it fills the `gone` that freed_late subtracts.
 */
#include "support/simulated_disk.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace brisvale::test {

SimulatedDisk::Files SimulatedDisk::look() const {
    Files files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder_, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // Files may come and go while a writer works: one gone by now holds nothing.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files[st.st_ino] = static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    return files;
}

std::uint64_t SimulatedDisk::used() const {
    const Files files = look();
    std::uint64_t bytes = 0;
    for (const auto& [inode, held] : files) bytes += held;
    const std::lock_guard lock(mutex_);
    Files gone;
    bytes += held_by_snapshot(files, gone);
    if (frees_show_after_.count() > 0) bytes += freed_late(files, gone);
    return bytes;
}

std::uint64_t SimulatedDisk::held_by_snapshot(const Files& files, Files& gone) const {
    // A file is followed by its inode only until a look misses it, since a new file may get the
    // number again.
    for (auto it = snapshot_.begin(); it != snapshot_.end();) {
        if (files.count(it->first)) {
            ++it;
            continue;
        }
        // From here the bytes count through kept_, which never shrinks, so a new file that gets
        // this inode number is not taken for the old one.
        kept_ += it->second;
        gone.insert(*it);
        it = snapshot_.erase(it);
    }
    std::uint64_t held = kept_;
    for (const auto& [inode, bytes] : snapshot_) {
        const std::uint64_t live = files.at(inode);
        // A file held at 8192 bytes that now has 4096 adds the missing 4096; one that grew adds
        // nothing, as its live blocks are already counted.
        if (bytes > live) held += bytes - live;
    }
    return held;
}

std::uint64_t SimulatedDisk::freed_late(const Files& files, const Files& gone) const {
    const auto now = Clock::now();
    for (const auto& [inode, bytes] : seen_) {
        if (files.count(inode)) continue;
        const auto held = gone.find(inode);
        // If a file of 8192 bytes is gone and the snapshot held 4096 of them, only the other 4096
        // are entered as freed; otherwise the held part would count twice.
        const std::uint64_t kept = held == gone.end() ? 0 : std::min(bytes, held->second);
        if (bytes > kept) freed_.push_back(Freed{now, bytes - kept});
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
    // The function keeps a pointer to this disk, so the disk must outlive it.
    return [this](const std::string&, std::uint64_t) -> std::optional<std::uint64_t> { return free(); };
}

void SimulatedDisk::snapshot() {
    const Files files = look();
    const std::lock_guard lock(mutex_);
    // A file already held keeps the larger of its two figures, so a later snapshot of a shortened
    // file loses nothing.
    for (const auto& [inode, bytes] : files) snapshot_[inode] = std::max(snapshot_[inode], bytes);
}

void SimulatedDisk::settle() {
    (void)used();  // a look, so that files gone since the last one count as freed
    const std::lock_guard lock(mutex_);
    freed_.clear();
}

void SimulatedDisk::note() {
    const std::uint64_t now = used();
    std::uint64_t seen = peak_.load();
    // A failed exchange loads the current peak into `seen`, so the loop ends once this figure is
    // stored or another thread has noted one at least as high.
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace brisvale::test
