#pragma once
// New files written beside the files they replace and put in place together: all of them, or on
// any failure none, every old file staying as it was.
#include <filesystem>
#include <set>
#include <vector>

#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// A process killed while it stages or commits (a closed window, kill -9, a power loss) cannot
// remove its files, which may be as large as what they replace. So every file it makes beside a
// target, a staged new file or an old one kept while they are swapped, is named in one form,
// "{name}.brisvale-{pid}-{stamp}-{n}" (sibling_name with kSiblingMark), and locked
// (lock_without_waiting) from its creation until it is in place or gone; the first file staged in
// a folder first removes the files of that form there that no writer holds, for any target.
// Links, folders and special files of that form are left alone, as is every other name.
class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();  // discards what was staged and not committed
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // A new, empty file beside `target` (a name of that form) for its new contents, open; the
    // caller writes it, flushes it to the disk and closes it, while this keeps it locked. A
    // `target` that is a symbolic link stays one: the file at the end of the link
    // (file_behind_link) is the one replaced, its new file staged beside it. Errno on failure (a
    // link that leads nowhere: ENOENT, ENOTDIR or ELOOP).
    Result<TempSibling, int> stage(const std::filesystem::path& target);

    // Puts every staged file in place of its target, in staging order. First every target is
    // checked (a folder cannot be replaced by a file); then each old file is kept under a second
    // name while its new one is renamed in. When a step fails, the targets replaced so far get
    // their old files back (one that did not exist is removed again), every staged file is
    // removed, and the errno is answered. After success the old files are gone and the folders
    // are flushed.
    Status<int> commit();

    // Removes every staged file; the targets are untouched.
    void discard();

private:
    struct Staged {
        std::filesystem::path file;
        std::filesystem::path target;
        UniqueFd held;  // keeps the file locked until it is in place or gone
    };
    std::vector<Staged> staged_;
    std::set<std::filesystem::path> swept_;  // the folders already rid of leftovers
};

}  // namespace brisvale
