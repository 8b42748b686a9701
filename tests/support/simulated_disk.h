#pragma once
// A small disk for free-space checks, with no root and no file-system image: a folder whose
// files share a capacity. Each regular file under the folder counts the blocks it holds on the
// real disk, a reservation past its end included, so what a writer reserves shows at once, as it
// would in `df`.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace brisvale::test {

class SimulatedDisk {
public:
    SimulatedDisk(std::filesystem::path folder, std::uint64_t capacity)
        : folder_(std::move(folder)), capacity_(capacity) {}

    // The bytes the files under the folder hold now.
    std::uint64_t used() const;
    // What is left of the capacity (0 once it is exceeded).
    std::uint64_t free() const;
    // A free-space figure source for the folder's files: every file system answers free().
    std::function<std::optional<std::uint64_t>(const std::string& folder, std::uint64_t device)> probe() const;

    // Takes note of used() now (from any thread); peak() is the most noted.
    void note();
    std::uint64_t peak() const { return peak_.load(); }
    std::uint64_t capacity() const { return capacity_; }

private:
    std::filesystem::path folder_;
    std::uint64_t capacity_;
    std::atomic<std::uint64_t> peak_{0};
};

}  // namespace brisvale::test
