#pragma once
// What a commit of many files (StagedFiles) writes down before its first swap, so that one killed
// in the middle (a closed window, kill -9, a power loss) is put right by the next run that finds
// it: every old file back in place, or, where every new file was already in, the swap finished.
// Never half of each, and never an old file thrown away while it is the only copy of its file.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// What names an old file that a commit keeps beside its target while the new one goes in:
// "{name}.brisvale-old-{pid}-{stamp}-{n}" (sibling_name). Told apart from the staged new files
// ("{name}.brisvale-{pid}-{stamp}-{n}"), which are only ever worth removing: a kept old file may
// be all there is left of the player's file.
inline constexpr std::string_view kKeptMark = ".brisvale-old-";

// One file of a commit.
struct CommitEntry {
    std::filesystem::path target;  // the file replaced (the one behind a link)
    std::filesystem::path staged;  // its new file, beside it
    std::filesystem::path kept;    // the name its old file is kept under while they are swapped
    bool existed = false;          // whether the target had a file when the commit began
};

// Why a commit could not be recorded or put right: the path concerned and the errno (EWOULDBLOCK:
// a live commit holds the record).
struct SwapFailure {
    std::filesystem::path path;
    int errnum = 0;
};

// A record written for a commit and held by it: locked (an exclusive flock) from its creation
// until it is removed, so that no other run takes a live commit for a killed one.
class CommitRecord {
public:
    // Creates the record at `path`, where there must be none, and writes `entries` into it, each
    // path relative to the record's folder when it lies under it (so that the install folder
    // may be moved or reached by another spelling), else absolute; then flushes it and its folder.
    static Result<CommitRecord, SwapFailure> write(const std::filesystem::path& path,
                                                   const std::vector<CommitEntry>& entries);

    ~CommitRecord() = default;  // leaves the record where it is: the next run puts its commit right
    CommitRecord(CommitRecord&&) noexcept = default;
    CommitRecord& operator=(CommitRecord&&) noexcept = default;

    // Removes the record, once its commit has ended one way or the other, and lets it go.
    void remove();

private:
    CommitRecord(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::filesystem::path path_;
    UniqueFd fd_;
};

// Puts every old file of `entries` back in place (last first), removes the new file of a target
// that had none, then the staged files left: the commit undone. Each step looks at what is there,
// so it may be run again after being cut short.
Status<SwapFailure> undo_commit(const std::vector<CommitEntry>& entries);

// Puts right the commit whose record is at `path`, when no live commit holds it (one that does is
// waited for up to `wait`, then answered EWOULDBLOCK): undone, unless every new file is in (no
// staged file is left), when it is finished instead, its kept old files removed (one whose target
// has no file is put back instead). A record cut short was written before anything was swapped:
// only its staged files are removed. Then the record goes. No record: nothing to do. On failure the
// record stays, for the next run to try again.
Status<SwapFailure> recover_commit(const std::filesystem::path& path, std::chrono::milliseconds wait);

// Whether `name`, a file in the folder open on `folder_fd`, is an old file a commit kept whose
// target there holds a file again: a sweep may take it once no writer holds it. While its target
// is missing it is all that is left of that file, and stays.
bool kept_file_replaced(int folder_fd, std::string_view name);

}  // namespace brisvale
