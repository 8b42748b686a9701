#pragma once
// One patch operation per install folder. A run or a repair holds its folder's canonical path
// from the moment the path is known until the operation has answered; a second one on the same
// folder is refused at once instead of writing the same files beside the first.
#include <filesystem>
#include <optional>
#include <string>

namespace brisvale::patcher {

class PatchFolderGuard {
public:
    // Holds `canonical_root` for the caller; nothing when a run or repair already holds it.
    static std::optional<PatchFolderGuard> claim(const std::filesystem::path& canonical_root);

    ~PatchFolderGuard();
    PatchFolderGuard(PatchFolderGuard&& other) noexcept;
    PatchFolderGuard& operator=(PatchFolderGuard&&) = delete;
    PatchFolderGuard(const PatchFolderGuard&) = delete;
    PatchFolderGuard& operator=(const PatchFolderGuard&) = delete;

private:
    explicit PatchFolderGuard(std::string folder) : folder_(std::move(folder)) {}
    std::string folder_;  // empty once moved from
};

}  // namespace brisvale::patcher
