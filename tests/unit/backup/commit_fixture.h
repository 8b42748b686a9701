#pragma once
// A restore's commit to stop or kill between its steps: a WTF as a long-played client has it and
// an archive that changes it, and what both look like whole.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/files/staged_files.h"
#include "support/folder_contents.h"
#include "support/temp_dir.h"

namespace brisvale::backup::testing_commit {

// What link(2) answers on exFAT and FAT, which have no hard links: EPERM.
int link_without_hard_links(const char* existing, const char* new_name);

enum class Disk { Ordinary, WithoutHardLinks };

// Seams for a commit on `disk` that calls `at` after each step.
CommitSeams seams_for(Disk disk, std::function<void(CommitStep, std::size_t)> at);

// The files of an archive, by name, with their bytes; folders as "<folder>".
test::FolderContents archive_contents(const std::filesystem::path& archive);

// The archive changes four files of WTF, adds one and goes through the player's link to a
// settings file kept outside WTF. The commit handles its files in archive order: 0 Config.wtf,
// 1 A.lua, 2 B.lua, 3 New.lua (no old file), 4 Linked.wtf (the file behind the link).
class CommitFixture {
public:
    CommitFixture();

    static constexpr std::size_t kFiles = 5;
    static constexpr std::size_t kNewFile = 3;

    std::string root() const { return install_.path().string(); }
    const std::filesystem::path& install() const { return install_.path(); }
    std::filesystem::path archive() const { return archives_.path() / "new.zip"; }
    // An archive that changes the same files otherwise ("second {name}"), in the opposite order:
    // two restores that overlapped would leave some files of each.
    std::filesystem::path second_archive() const { return archives_.path() / "second.zip"; }
    // An archive that touches none of the first one's files: WTF/Other.txt.
    std::filesystem::path other_archive() const { return archives_.path() / "other.zip"; }
    std::filesystem::path backup() const { return archives_.path() / "backup.zip"; }

    // The whole install folder before the restore, and after each archive's.
    const test::FolderContents& old_state() const { return old_; }
    test::FolderContents new_state() const;
    test::FolderContents second_state() const;
    test::FolderContents now() const { return test::contents_of(install_.path()); }
    // What a backup of `state` holds: WTF without the link.
    static test::FolderContents packed(const test::FolderContents& state);

    // Restores the archive in a child killed as it reaches `step` for the file `index`; whether
    // it was killed there.
    bool kill_restore_at(CommitStep step, std::size_t index, Disk disk) const;

private:
    TempDir install_, archives_;
    test::FolderContents old_;
};

}  // namespace brisvale::backup::testing_commit
