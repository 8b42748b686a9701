/*
 * Builds keys under which paths to one file compare equal: the folder's device and inode plus the
 * file name in lower case. Folder ids are cached by path text, so each is looked up until found,
 * then reused.
 */
#include "commands/client_install/file_keys.h"

#include <functional>

#include "lib/text/ascii.h"

namespace brisvale::client_install {

std::size_t FileKeyHash::operator()(const FileKey& key) const noexcept {
    std::size_t h = std::hash<std::string>{}(key.name);
    h ^= std::hash<std::uint64_t>{}(key.inode) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::uint64_t>{}(key.device) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

FileKey FileKeys::of(const std::filesystem::path& path) {
    const std::string folder = path.parent_path().string();
    auto known = folders_.find(folder);
    if (known == folders_.end()) {
        const auto id = file_id(path.parent_path());
        // Without a folder id the whole lowered path stands in, and nothing is cached, so a folder
        // made later is still found.
        if (!id) return FileKey{0, 0, ascii_lower(path.string())};
        known = folders_.emplace(folder, *id).first;
    }
    return FileKey{known->second.device, known->second.inode, ascii_lower(path.filename().string())};
}

}  // namespace brisvale::client_install
