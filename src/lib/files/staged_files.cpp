#include "lib/files/staged_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>

#include "lib/files/link_target.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

// An old file kept under a second name while its replacement goes in.
struct KeptFile {
    fs::path name;
    bool linked;  // a second link: the target still holds the old file until the rename
};

// Keeps the old file at `target` under a new name beside it: a hard link where the file system
// has them (the target never goes missing), else by moving it aside.
Result<KeptFile, int> keep_old_file(const fs::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = sibling_name(target);
        if (::link(target.c_str(), name.c_str()) == 0) return KeptFile{name, true};
        if (errno == EEXIST) continue;
        if (::rename(target.c_str(), name.c_str()) == 0) return KeptFile{name, false};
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
    auto file = create_temp_sibling(behind.value());
    if (!file) return Err(file.error());
    staged_.push_back(Staged{file.value().path, std::move(behind).value()});
    return file;
}

void StagedFiles::discard() {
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
            old = kept.value();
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
        replaced.push_back(Replaced{s.target, old});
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
