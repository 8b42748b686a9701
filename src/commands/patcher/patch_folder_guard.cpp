/*
 * Keeps one process-wide set of claimed folders behind a mutex: claim inserts the path, refusing
 * if it is already there, and the guard's destructor erases it.
 */
#include "commands/patcher/patch_folder_guard.h"

#include <mutex>
#include <set>

namespace brisvale::patcher {
namespace {

// The folders being patched now, by their canonical text.
struct BusyFolders {
    std::mutex lock;
    std::set<std::string> folders;
};

BusyFolders& busy() {
    static BusyFolders instance;
    return instance;
}

}  // namespace

std::optional<PatchFolderGuard> PatchFolderGuard::claim(const std::filesystem::path& canonical_root) {
    auto& b = busy();
    std::lock_guard hold(b.lock);
    if (!b.folders.insert(canonical_root.string()).second) return std::nullopt;
    return PatchFolderGuard(canonical_root.string());
}

PatchFolderGuard::PatchFolderGuard(PatchFolderGuard&& other) noexcept : folder_(std::move(other.folder_)) {
    // A moved-from string may keep its text; left so, the emptied guard's destructor would release
    // the folder while the new guard still holds it.
    other.folder_.clear();
}

PatchFolderGuard::~PatchFolderGuard() {
    if (folder_.empty()) return;
    auto& b = busy();
    std::lock_guard hold(b.lock);
    b.folders.erase(folder_);
}

}  // namespace brisvale::patcher
