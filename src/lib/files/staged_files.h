#pragma once
// New files written beside the files they replace and put in place together: all of them, or on
// any failure none, every old file staying as it was.
#include <filesystem>
#include <vector>

#include "lib/files/temp_sibling.h"
#include "lib/result.h"

namespace brisvale {

class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();  // discards what was staged and not committed
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // A new, empty file beside `target` (create_temp_sibling) for its new contents, open; the
    // caller writes it, flushes it to the disk and closes it. A `target` that is a symbolic link
    // stays one: the file at the end of the link (file_behind_link) is the one replaced, its new
    // file staged beside it. Errno on failure (a link that leads nowhere: ENOENT, ENOTDIR or ELOOP).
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
    };
    std::vector<Staged> staged_;
};

}  // namespace brisvale
