#pragma once
// New files written beside the files they replace and put in place together: all of them, or on
// any failure none, every old file staying as it was; and so too when the process is killed in the
// middle of it, once the next run has put the commit right from its record (recover_commit).
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "lib/files/commit_record.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// The steps of a commit, in the order they happen; each but the record's is for one file, by its
// index in staging order.
enum class CommitStep { RecordWritten, OldFileKept, NewFileIn, OldFileRemoved, RecordRemoved };

// What a test may change of a commit: it may look in between its steps (and stop the process
// there, as a closed window or a power loss does), and it may have the commit meet a file system
// without hard links (exFAT, FAT), where a second name for a file cannot be made.
struct CommitSeams {
    std::function<void(CommitStep step, std::size_t index)> after;
    int (*link)(const char* existing, const char* new_name) = ::link;
};

// A process killed while it stages or commits (a closed window, kill -9, a power loss) cannot
// remove its files, which may be as large as what they replace, nor finish or undo its swaps. So
// every staged new file is named "{name}.brisvale-{pid}-{stamp}-{n}" (sibling_name with
// kSiblingMark), every old file kept while they are swapped "{name}.brisvale-old-{pid}-{stamp}-{n}"
// (kKeptMark), and both are locked (lock_without_waiting) from their creation until they are in
// place or gone. Before its first swap the commit writes down every file's names in its record
// (CommitRecord), held for as long as the commit runs; the record goes only once the commit has
// ended either way. The next run that finds a record nobody holds puts the commit right
// (recover_commit) before it sweeps anything. The first file staged in a folder first removes the
// staged files there that no writer holds, for any target, and the kept old files nobody holds
// whose targets hold a file again; a kept old file whose target is missing stays. Links, folders
// and special files of either form are left alone, as is every other name.
class StagedFiles {
public:
    // `record`: where the commit keeps its record, a place the next run looks for it (where
    // there must be none).
    explicit StagedFiles(std::filesystem::path record, CommitSeams seams = {})
        : record_(std::move(record)), seams_(std::move(seams)) {}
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
    // checked (a folder cannot be replaced by a file) and the record written and flushed; then
    // each old file is kept under a name of its own (a second link where the file system has
    // them, else moved aside) while its new one is renamed in. When a step fails, the targets
    // replaced so far get their old files back (one that did not exist is removed again), every
    // staged file is removed, and the errno is answered; should putting them back fail too, the
    // record stays for the next run. After success the old files are gone, the folders are
    // flushed and the record is removed.
    Status<SwapFailure> commit();

    // Removes every staged file; the targets are untouched.
    void discard();

private:
    struct Staged {
        std::filesystem::path file;
        std::filesystem::path target;
        UniqueFd held;  // keeps the file locked until it is in place or gone
    };
    std::filesystem::path record_;
    CommitSeams seams_;
    std::vector<Staged> staged_;
    std::set<std::filesystem::path> swept_;  // the folders already rid of leftovers
};

}  // namespace brisvale
