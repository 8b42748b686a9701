#pragma once
// The file of one archive entry while it is written: a staging file beside its target, its
// declared size reserved on the disk where the file system can, filled through large writes and
// put in place of the target only once the entry is complete. Whatever stops an entry part-way
// (a failure of another entry, a cancel, its own error) leaves the target as it was.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/client_install/client_install_error.h"
#include "lib/files/locked_file.h"
#include "lib/files/working_names.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Ends the name of the staging file of an entry. A fixed name, so that two writers of one file
// (by whatever path) meet at one staging file and its lock, and a run can find and remove those
// that a process which died part-way left behind. No archive entry may have a name part that ends
// with it, so a staging file is never another entry's target.
inline constexpr std::string_view kStagingSuffix = kExtractMark;

// Where the data of an entry for `target` go: the target itself or, when it is a symbolic link
// to a file, that file, so that a link the user made to put a file elsewhere stays a link.
std::filesystem::path write_path(const std::filesystem::path& target);

// The staging file for `path` (a write path): in the same folder, so that putting it in place is
// a rename on one file system, named after it with kStagingSuffix (a name too long for that keeps
// its start).
std::filesystem::path staging_path(const std::filesystem::path& path);

class EntryFile {
public:
    // Takes the staging file of `target` beside `write_to` (its write_path, where the finished
    // file goes): locked, then emptied (take_staging_file). A staging file another writer holds
    // fails here with "create {target}: another client install is writing this file", and a
    // target that is a folder with the "create" text of EISDIR, before anything is written. The
    // reservation keeps the file's size at what has been written, and a disk too full for the
    // entry fails here with the "write" text of a full disk.
    static Result<EntryFile, ClientInstallError> create(const std::filesystem::path& target,
                                                        std::filesystem::path write_to, std::uint64_t declared_size);

    EntryFile(EntryFile&& other) noexcept;
    EntryFile& operator=(EntryFile&&) = delete;
    // An entry given up (cancel, an error): its staging file goes, unless the name now leads to
    // another writer's file, and the target stays as it was.
    ~EntryFile();

    Status<ClientInstallError> write(const char* data, std::size_t size);
    // Puts the finished file in place of the target, with the permissions of the file it
    // replaces. Call it once the entry's data were read to their end (which checks their CRC); it
    // also holds the written size to the declared one (`entry` names the entry in that text).
    // Succeeds only when the file now in place is this one (same device and inode) at the
    // declared size; a staging name or a target that another writer took over fails with
    // "create {target}: another writer replaced the file while it was written". A failure to
    // close is a failed write, a failure to rename a failed create.
    Status<ClientInstallError> commit(const std::string& entry);

private:
    EntryFile(LockedFile fd, std::filesystem::path target, std::filesystem::path final_path,
              std::filesystem::path staging, std::optional<mode_t> mode, std::uint64_t declared);
    ClientInstallError write_error(int errnum) const;

    LockedFile fd_;                     // the staging file, held while it is written
    std::filesystem::path target_;      // as the archive names it, for the texts
    std::filesystem::path final_path_;  // where the finished file goes
    std::filesystem::path staging_;     // empty once the file is in place
    std::optional<mode_t> mode_;        // the permissions of the file it replaces
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
};

}  // namespace brisvale::client_install
