#include "lib/install_folder_guard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include "lib/files/file_id.h"

namespace brisvale {
namespace {

struct Held {
    std::uint64_t ticket;
    FolderWork work;
    std::vector<FileId> lineage;  // the folder itself first, then each folder around it up to "/"
};

// The folders being written now.
struct HeldFolders {
    std::mutex lock;
    std::vector<Held> held;
    std::uint64_t next_ticket = 1;
};

HeldFolders& held_folders() {
    static HeldFolders instance;
    return instance;
}

bool contains(const std::vector<FileId>& ids, const FileId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The folder and every folder around it, by identity. The parents are those of the resolved
// path: the folders the files below it really sit in.
Result<std::vector<FileId>, int> lineage_of(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path at = std::filesystem::canonical(folder, ec);
    if (ec) return Err(ec.value() != 0 ? ec.value() : ENOENT);
    std::vector<FileId> lineage;
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0) return Err(errno);
        if (lineage.empty() && !S_ISDIR(st.st_mode)) return Err(ENOTDIR);
        lineage.push_back(file_id_of(st));
        if (!at.has_relative_path()) break;
        at = at.parent_path();
    }
    return lineage;
}

}  // namespace

const char* already_running_text(FolderWork holder) {
    // Not cancellations: the page shows them, so none of them says "cancel".
    switch (holder) {
        case FolderWork::Patch: return "a patch operation is already running for this install folder";
        case FolderWork::ClientInstall: return "a client install is already running for this install folder";
        case FolderWork::HdSwitch: return "an HD switch is already running for this install folder";
    }
    return "a patch operation is already running for this install folder";
}

Result<InstallFolderGuard, FolderClaimRefusal> InstallFolderGuard::claim(const std::filesystem::path& folder,
                                                                         FolderWork work) {
    auto lineage = lineage_of(folder);
    if (!lineage) return Err(FolderClaimRefusal{std::nullopt, lineage.error()});
    const FileId self = lineage.value().front();

    auto& h = held_folders();
    std::lock_guard hold(h.lock);
    for (const auto& other : h.held) {
        // The same folder or one around the held one, or one inside it.
        if (contains(other.lineage, self) || contains(lineage.value(), other.lineage.front())) {
            return Err(FolderClaimRefusal{other.work, 0});
        }
    }
    const std::uint64_t ticket = h.next_ticket++;
    h.held.push_back(Held{ticket, work, std::move(lineage).value()});
    return InstallFolderGuard(ticket);
}

InstallFolderGuard::InstallFolderGuard(InstallFolderGuard&& other) noexcept : ticket_(other.ticket_) {
    other.ticket_ = 0;
}

InstallFolderGuard::~InstallFolderGuard() {
    if (ticket_ == 0) return;
    auto& h = held_folders();
    std::lock_guard hold(h.lock);
    std::erase_if(h.held, [&](const Held& held) { return held.ticket == ticket_; });
}

}  // namespace brisvale
