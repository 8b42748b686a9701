#pragma once
// Whether the file systems that an extraction writes to have room for it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/client_install/client_install_error.h"
#include "lib/result.h"

namespace brisvale::client_install {

// The bytes an ordinary writer may still use on the file system of `folder`, whose device number
// is `device`; nothing when that cannot be told. free_space_of is the real one; tests stand in
// for it to give each file system figures of their own.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder, std::uint64_t device)>;
std::optional<std::uint64_t> free_space_of(const std::string& folder);

// Puts what was written on the file system of `folder` on the disk: 0 or an errno.
using FileSystemFlush = std::function<int(const std::string& folder)>;

// Fails with a filesystem error naming the space needed and free when `needed` bytes exceed
// `free`. A file system that cannot tell (no figure) passes.
Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed,
                                            std::optional<std::uint64_t> free);
// The same with the figure of `folder`'s own file system.
Status<ClientInstallError> check_free_space(const std::string& folder, std::uint64_t needed);

// The bytes of old copies that may live at once on one file system: no bound where its free space
// cannot be told.
inline constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();

// What the files of one extraction need on each file system they land on. A file counts on the
// file system of its folder, or of the nearest folder above it that exists already (a linked
// folder leads to its own). Each file is written beside the file it replaces, which goes only
// when the new one is complete, so the need is the growth of every file (its size, less the blocks
// the file it replaces holds, fewer than its size when it is sparse) plus the old copies kept
// while their replacements are written. How
// many of those live at once is up to the writers: what one writer needs (the largest old copy) is
// the least, and the room left over bounds the old copies kept at once.
class SpaceNeeds {
public:
    // `install_dir` names the install folder's own file system in the texts.
    explicit SpaceNeeds(std::string install_dir);

    // Where one file's space is counted, and the old copy kept while it is written (0 for a new
    // file).
    struct FileSpace {
        std::size_t file_system = 0;
        std::uint64_t kept = 0;
    };

    // One file of `size` bytes written to `path`.
    FileSpace add_file(const std::filesystem::path& path, std::uint64_t size);

    // Checks every file system in the order the files first reached it, with the files written
    // one at a time; the first one short of room is the answer, its folder and figures in the
    // text. Otherwise answers, for each file system (by FileSpace::file_system), the bytes of old
    // copies that may live at once: the free space left over by the growth, kNoBound where the
    // free space cannot be told. Without a probe the real figures are read. Only room that a file
    // system shows counts: the blocks of a removed file may still be held elsewhere (a snapshot,
    // a reflinked or deduplicated copy) and then were never freed. `settle`, when given, flushes
    // a file system found short before its figure is read again and the refusal given: blocks
    // freed just before (the leftovers removed, a cancelled run's own staging files) may show
    // only then, as on btrfs until its next commit.
    Result<std::vector<std::uint64_t>, ClientInstallError> check(const FreeSpaceProbe& probe = {},
                                                                 const FileSystemFlush& settle = {}) const;

    // A folder on each file system written to: one for each file system of check's answer, and
    // the install folder, where folders are made even when no file lands.
    std::vector<std::string> folders() const;

private:
    struct FileSystem {
        std::uint64_t device = 0;
        std::string folder;  // a folder on it, for the text
        std::uint64_t growth = 0;
        std::uint64_t largest_kept = 0;  // the largest old copy replaced there
    };
    struct Folder {
        std::uint64_t device = 0;
        std::string existing;  // the folder itself, or the nearest one above it that exists
    };
    const Folder& folder_of(const std::filesystem::path& folder);

    std::string install_dir_;
    std::optional<std::uint64_t> install_device_;
    std::unordered_map<std::string, Folder> folders_;
    std::vector<FileSystem> file_systems_;
};

// A byte count for people: "812 bytes", "1.5 KiB", "15.2 GiB".
std::string readable_size(std::uint64_t bytes);

}  // namespace brisvale::client_install
