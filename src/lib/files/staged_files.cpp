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
// The form of both files StagedFiles makes beside a target: the staged new file and the old one
// kept while they are swapped.
constexpr SiblingForm kStagedForm{fresh_staged_name, is_staged_name};

// An old file kept under a second name while its replacement goes in.
struct KeptFile {
    fs::path name;
    bool linked;    // a second link: the target still holds the old file until the rename
    UniqueFd held;  // its lock, so that no sweep takes it while it may still be put back
};

// Keeps the old file at `target` under a new name of kStagedForm beside it: a hard link where the
// file system has them (the target never goes missing), else by moving it aside. The file is
// locked before the new name shows, where it can be opened and nobody else holds it; else it goes
// unlocked for the moment of the swap.
Result<KeptFile, int> keep_old_file(const fs::path& target) {
    UniqueFd held;
    if (auto opened = open_regular(target, O_RDONLY, Links::Refuse); opened) {
        if (lock_without_waiting(opened.value().get()) == 0) held = std::move(opened).value();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = fresh_staged_name(target);
        if (::link(target.c_str(), name.c_str()) == 0) return KeptFile{name, true, std::move(held)};
        if (errno == EEXIST) continue;
        if (::rename(target.c_str(), name.c_str()) == 0) return KeptFile{name, false, std::move(held)};
        return Err(errno);
    }
    return Err(EEXIST);
}

struct Replaced {
    fs::path target;
    std::optional<KeptFile> old;
};

// Puts the old files back, last replaced first.
void put_back(std::vector<Replaced>& replaced) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        if (it->old) {
            ::rename(it->old->name.c_str(), it->target.c_str());
        } else {
            ::unlink(it->target.c_str());
        }
    }
    replaced.clear();
}

}  // namespace

StagedFiles::~StagedFiles() { discard(); }

Result<TempSibling, int> StagedFiles::stage(const fs::path& target) {
    // A target the user made a link stays a link: the file it leads to is the one replaced.
    auto behind = file_behind_link(target);
    if (!behind) return Err(behind.error());
    const fs::path folder = behind.value().parent_path().empty() ? fs::path(".") : behind.value().parent_path();
    if (swept_.insert(folder).second) {
        remove_unheld_in(folder, [](std::string_view name) { return has_sibling_form(name, kSiblingMark); });
    }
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

Status<int> StagedFiles::commit() {
    for (const auto& s : staged_) {
        struct stat st {};
        if (::lstat(s.target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                discard();
                return Err(EISDIR);
            }
        } else if (errno != ENOENT) {
            int err = errno;
            discard();
            return Err(err);
        }
    }

    std::vector<Replaced> replaced;
    auto fail = [&](int err) -> Status<int> {
        put_back(replaced);
        discard();
        return Err(err);
    };
    for (const auto& s : staged_) {
        std::optional<KeptFile> old;
        struct stat st {};
        if (::lstat(s.target.c_str(), &st) == 0) {
            auto kept = keep_old_file(s.target);
            if (!kept) return fail(kept.error());
            old = std::move(kept).value();
        }
        if (::rename(s.file.c_str(), s.target.c_str()) != 0) {
            int err = errno;
            if (old) {
                if (old->linked) {
                    ::unlink(old->name.c_str());
                } else {
                    ::rename(old->name.c_str(), s.target.c_str());
                }
            }
            return fail(err);
        }
        replaced.push_back(Replaced{s.target, std::move(old)});
    }

    std::set<fs::path> folders;
    for (const auto& r : replaced) {
        if (r.old) ::unlink(r.old->name.c_str());
        folders.insert(r.target.parent_path());
    }
    staged_.clear();
    for (const auto& folder : folders) sync_folder(folder);
    return ok_unit;
}

}  // namespace brisvale
