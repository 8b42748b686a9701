#include "lib/files/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string_view>

#include "lib/files/link_target.h"
#include "lib/files/locked_file.h"
#include "lib/files/open_regular.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

fs::path fresh_staged_name(const fs::path& target) { return sibling_name(target, kSiblingMark); }
bool is_staged_name(std::string_view name, const fs::path& target) {
    return is_sibling_name(name, target, kSiblingMark);
}
// The form of the new files StagedFiles stages beside their targets.
constexpr SiblingForm kStagedForm{fresh_staged_name, is_staged_name};

// What a folder's sweep before the first file staged there removes, once no writer holds it.
bool is_leftover(int folder_fd, std::string_view name) {
    return has_sibling_form(name, kSiblingMark) || kept_file_replaced(folder_fd, name);
}

// The lock of an old file kept while its replacement goes in, so that no sweep takes it while it
// may still be put back.
using KeptLock = UniqueFd;

// Keeps the old file at `target` under `name` beside it: a hard link where the file system has
// them (the target never goes missing), else by moving it aside. The file is locked before the new
// name shows, where it can be opened and nobody else holds it; else it goes unlocked for the
// moment of the swap.
Result<KeptLock, int> keep_old_file(const fs::path& target, const fs::path& name, const CommitSeams& seams) {
    UniqueFd held;
    if (auto opened = open_regular(target, O_RDONLY, Links::Refuse); opened) {
        if (lock_without_waiting(opened.value().get()) == 0) held = std::move(opened).value();
    }
    if (seams.link(target.c_str(), name.c_str()) == 0) return held;
    // The name is of this process alone; one taken all the same is never replaced.
    if (errno == EEXIST) return Err(EEXIST);
    if (::rename(target.c_str(), name.c_str()) == 0) return held;
    return Err(errno);
}

bool has_file(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

StagedFiles::~StagedFiles() { discard(); }

Result<TempSibling, int> StagedFiles::stage(const fs::path& target) {
    // A target the user made a link stays a link: the file it leads to is the one replaced.
    auto behind = file_behind_link(target);
    if (!behind) return Err(behind.error());
    const fs::path folder = behind.value().parent_path().empty() ? fs::path(".") : behind.value().parent_path();
    if (swept_.insert(folder).second) remove_unheld_in(folder, is_leftover);
    auto file = create_locked_sibling(behind.value(), kStagedForm);
    if (!file) return Err(file.error());
    // The caller's own descriptor: its close leaves the lock with the one kept here.
    UniqueFd theirs(::fcntl(file.value().fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!theirs) {
        const int e = errno;
        ::unlink(file.value().path.c_str());
        return Err(e);
    }
    staged_.push_back(Staged{file.value().path, std::move(behind).value(), std::move(file.value().fd)});
    return TempSibling{staged_.back().file, std::move(theirs)};
}

void StagedFiles::discard() {
    // Each removed while still locked, so that no sweep meets it unheld.
    for (const auto& s : staged_) ::unlink(s.file.c_str());
    staged_.clear();
}

Status<SwapFailure> StagedFiles::commit() {
    if (staged_.empty()) return ok_unit;
    const auto refuse = [&](SwapFailure why) -> Status<SwapFailure> {
        discard();
        return Err(std::move(why));
    };
    std::vector<CommitEntry> entries;
    std::set<fs::path> folders;
    for (const auto& s : staged_) {
        struct stat st {};
        bool existed = false;
        if (::lstat(s.target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return refuse(SwapFailure{s.target, EISDIR});
            existed = true;
        } else if (errno != ENOENT) {
            return refuse(SwapFailure{s.target, errno});
        }
        entries.push_back(CommitEntry{s.target, s.file, sibling_name(s.target, kKeptMark), existed});
        folders.insert(s.target.parent_path());
    }
    // The staged files' names are on the disk before the record that names them.
    for (const auto& folder : folders) sync_folder(folder);
    auto written = CommitRecord::write(record_, entries);
    if (!written) return refuse(written.error());
    CommitRecord& record = written.value();

    const auto step = [&](CommitStep done, std::size_t index) {
        if (seams_.after) seams_.after(done, index);
    };
    step(CommitStep::RecordWritten, 0);
    std::vector<KeptLock> kept(entries.size());
    std::vector<bool> has_old(entries.size(), false);
    const auto fail = [&](SwapFailure why) -> Status<SwapFailure> {
        // Left as it stands when even that fails: the record tells the next run what to undo.
        if (undo_commit(entries).ok()) {
            discard();
            record.remove();
        } else {
            staged_.clear();
        }
        return Err(std::move(why));
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const CommitEntry& e = entries[index];
        if (has_file(e.target)) {
            auto lock = keep_old_file(e.target, e.kept, seams_);
            if (!lock) return fail(SwapFailure{e.target, lock.error()});
            kept[index] = std::move(lock).value();
            has_old[index] = true;
            step(CommitStep::OldFileKept, index);
        }
        if (::rename(e.staged.c_str(), e.target.c_str()) != 0) return fail(SwapFailure{e.target, errno});
        step(CommitStep::NewFileIn, index);
    }
    // Every new file is in, for good, before any old one goes.
    for (const auto& folder : folders) sync_folder(folder);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (!has_old[index]) continue;
        ::unlink(entries[index].kept.c_str());
        step(CommitStep::OldFileRemoved, index);
    }
    staged_.clear();
    record.remove();
    step(CommitStep::RecordRemoved, 0);
    return ok_unit;
}

}  // namespace brisvale
