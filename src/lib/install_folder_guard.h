#pragma once
// One writing operation per install folder. The base-client install, a patch run or repair and
// the HD switch write the same files; each holds its folder from the moment the folder is known
// until it has answered, and another one that would write in the same place is refused at once
// instead of writing beside it. Nobody waits: the HD switch runs on the window's thread.
//
// Folders are told apart by what they are, not by how their path is spelt: by device and inode,
// so a symbolic link or a bind mount of a held folder is the same folder. A folder inside a held
// one, or around it, is refused too, since its files are (or contain) the held folder's files.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "lib/result.h"

namespace brisvale {

// The kinds of operation that write an install folder; the holder's kind decides the words of a
// refusal.
enum class FolderWork { Patch, ClientInstall, HdSwitch };

// "a patch operation is already running for this install folder",
// "a client install is already running for this install folder" or
// "an HD switch is already running for this install folder".
const char* already_running_text(FolderWork holder);

// Why a folder could not be claimed: an operation holds it (or a folder inside or around it), or
// the errno of why the folder could not be looked at.
struct FolderClaimRefusal {
    std::optional<FolderWork> holder;
    int errnum = 0;
};

class InstallFolderGuard {
public:
    // Holds `folder` (any spelling; links are followed) for `work` until the guard ends.
    static Result<InstallFolderGuard, FolderClaimRefusal> claim(const std::filesystem::path& folder, FolderWork work);

    ~InstallFolderGuard();
    InstallFolderGuard(InstallFolderGuard&& other) noexcept;
    InstallFolderGuard& operator=(InstallFolderGuard&&) = delete;
    InstallFolderGuard(const InstallFolderGuard&) = delete;
    InstallFolderGuard& operator=(const InstallFolderGuard&) = delete;

private:
    explicit InstallFolderGuard(std::uint64_t ticket) : ticket_(ticket) {}
    std::uint64_t ticket_;  // 0 once moved from
};

}  // namespace brisvale
