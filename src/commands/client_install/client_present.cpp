/*
 * Decides whether a folder already holds an installed client, going by the weight of its `Data`
 * folder. The cheap checks come first, and only a folder that passes them has its file sizes added
 * up. That walk keeps its own stack of folders, so deep nesting costs no recursion.
 */
#include "commands/client_install/client_present.h"

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "commands/client_install/client_extract.h"

namespace brisvale::client_install {
namespace {

bool is_directory_followed(const std::filesystem::path& path) {
    struct stat st {};
    // stat, unlike lstat, looks through a link, so the install folder and `Data` may themselves be
    // links to folders.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Adds the regular files below `top` to `sum` until it reaches the threshold.
bool reaches_threshold(const std::filesystem::path& top) {
    std::uint64_t sum = 0;
    std::vector<std::filesystem::path> pending{top};
    while (!pending.empty()) {
        const std::filesystem::path folder = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        // A folder that can't be opened adds nothing; the rest of the stack is still walked.
        if (ec) continue;
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const auto& entry = *it;
            std::error_code kind_ec;
            // The link itself is examined, so a link is neither folder nor regular file here, and
            // a link back to a parent can't make the walk endless.
            const auto status = entry.symlink_status(kind_ec);
            if (kind_ec) continue;
            if (std::filesystem::is_directory(status)) {
                pending.push_back(entry.path());
            } else if (std::filesystem::is_regular_file(status)) {
                std::error_code size_ec;
                const std::uint64_t size = entry.file_size(size_ec);
                if (size_ec) continue;
                const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - sum;
                // Adding at most the room left keeps the sum from wrapping: with 4 GiB counted, a
                // size near the 64-bit maximum gives the maximum, not a small number.
                sum += std::min(room, size);
                if (sum >= kClientPresentThreshold) return true;
            }
        }
    }
    return false;
}

}  // namespace

bool client_present(const std::string& install_dir) {
    const std::filesystem::path root(install_dir);
    if (!is_directory_followed(root)) return false;
    // Any entry of that name counts, whatever it is; a link to nothing too.
    struct stat marker {};
    if (::lstat((root / kExtractMarkerName).c_str(), &marker) == 0) return false;
    const auto data = root / "Data";
    if (!is_directory_followed(data)) return false;
    return reaches_threshold(data);
}

}  // namespace brisvale::client_install
