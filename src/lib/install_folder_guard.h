#pragma once
// One writing operation per install folder, across every launcher of the user. The base-client
// install, a patch run or repair and the HD switch write the same files; each holds its folder
// from the moment the folder is known until it has answered, and another one that would write in
// the same place, in this launcher or in another one, is refused at once instead of writing
// beside it. There is no single-instance guard: two launchers may run, but not on one folder.
//
// Folders are told apart by what they are, not by how their path is spelt: by device and inode,
// so a symbolic link or a bind mount of a held folder is the same folder. A folder inside a held
// one, or around it, is refused too, since its files are (or contain) the held folder's files.
//
// The holds are locks on small files, one per folder, named by its device and inode, in a folder
// of the user alone: in the user's runtime folder (XDG_RUNTIME_DIR), else in the user's cache
// folder (XDG_CACHE_HOME, else ~/.cache). Never in a shared folder such as /tmp: there another
// user could make the folder of a name we can guess first and so block every install of ours. The
// locks belong to the open files, so they end with the guard or with the process, however it
// ends: a launcher that was killed leaves no folder held. The files themselves stay (empty, one
// per folder ever held and per folder around it): removing one that another launcher has just
// opened would let two holders lock two files of one name. The runtime folder is emptied when the
// user logs out; in the cache folder they stay, a few empty files.
//
// The HD switch, and the HD status, which may take an older switched-off file over, run on the
// window's thread and hold a folder for a moment only. A claim that meets one of them waits for
// that moment to pass (up to kHdSwitchWait) instead of being refused, so that a status read never
// makes another command fail. Nothing else waits.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// The kinds of operation that write an install folder; the holder's kind decides the words of a
// refusal.
enum class FolderWork { Patch, ClientInstall, HdSwitch };

// "a patch operation is already running for this install folder",
// "a client install is already running for this install folder" or
// "an HD switch is already running for this install folder".
const char* already_running_text(FolderWork holder);

// Why a folder could not be claimed.
struct FolderClaimRefusal {
    enum class Cause {
        Held,            // `holder` holds it, or a folder inside or around it
        FolderUnusable,  // the folder itself cannot be looked at (missing, not a folder): `errnum`
        LocksUnusable,   // the folder of the locks, `locks`, cannot be used: `errnum`
        Busy,            // an operation holds it that named no kind within the settle time
    };
    Cause cause = Cause::FolderUnusable;
    std::optional<FolderWork> holder;
    int errnum = 0;
    std::filesystem::path locks;
};

// The words of a refusal, for every cause but FolderUnusable, whose words (the install folder
// is missing) are each command's own: the holder's already_running_text; "cannot use the lock
// folder {folder}: {system text}"; or, for a holder that named no kind, "this install folder is
// busy with another operation". None says "cancel": the page shows them.
std::string claim_refusal_text(const FolderClaimRefusal& refusal);

// How long a claim waits for an HD switch or status that holds the folder.
inline constexpr std::chrono::milliseconds kHdSwitchWait{3000};

class InstallFolderGuard {
public:
    // Holds `folder` (any spelling; links are followed) for `work` until the guard ends. A folder
    // that an HD switch holds is waited for up to `hd_switch_wait`; any other holder refuses it
    // at once.
    static Result<InstallFolderGuard, FolderClaimRefusal> claim(
        const std::filesystem::path& folder, FolderWork work, std::chrono::milliseconds hd_switch_wait = kHdSwitchWait);

    ~InstallFolderGuard() = default;  // closes the lock files, which lets the folder go
    InstallFolderGuard(InstallFolderGuard&& other) noexcept = default;
    InstallFolderGuard& operator=(InstallFolderGuard&&) = delete;
    InstallFolderGuard(const InstallFolderGuard&) = delete;
    InstallFolderGuard& operator=(const InstallFolderGuard&) = delete;

private:
    explicit InstallFolderGuard(std::vector<UniqueFd> locks) : locks_(std::move(locks)) {}
    std::vector<UniqueFd> locks_;
};

}  // namespace brisvale
