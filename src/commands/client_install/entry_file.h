#pragma once
// The file of one archive entry while it is written: a staging file beside its target, its
// declared size reserved on the disk where the file system can, filled through large writes and
// put in place of the target only once the entry is complete. Whatever stops an entry part-way
// (a failure of another entry, a cancel, its own error) leaves the target as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/client_install/client_install_error.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale::client_install {

// Ends the name of the staging file of an entry. A rerun writes the same name again, so one left
// by a process that died part-way is reused rather than piling up. No archive entry may have a
// name part that ends with it, so a staging file is never another entry's target.
inline constexpr std::string_view kStagingSuffix = ".brisvale-extract";

// Where the data of an entry for `target` go: the target itself or, when it is a symbolic link
// to a file, that file, so that a link the user made to put a file elsewhere stays a link.
std::filesystem::path write_path(const std::filesystem::path& target);

// The staging file for `path` (a write path): in the same folder, so that putting it in place is
// a rename on one file system, named after it with kStagingSuffix (a name too long for that keeps
// its start).
std::filesystem::path staging_path(const std::filesystem::path& path);

class EntryFile {
public:
    // Creates (or empties) the staging file of `target` beside `write_to` (its write_path, where
    // the finished file goes), with the target's permissions when it replaces a file. A target
    // that is a folder fails here with the "create" text, before anything is written. The
    // reservation keeps the file's size at what has been written, and a disk too full for the
    // entry fails here with the "write" text of a full disk.
    static Result<EntryFile, ClientInstallError> create(const std::filesystem::path& target,
                                                        std::filesystem::path write_to, std::uint64_t declared_size);

    EntryFile(EntryFile&& other) noexcept;
    EntryFile& operator=(EntryFile&&) = delete;
    // An entry given up (cancel, an error): its staging file goes and the target stays as it was.
    ~EntryFile();

    Status<ClientInstallError> write(const char* data, std::size_t size);
    // Puts the finished file in place of the target. Call it once the entry's data were read to
    // their end (which checks their CRC); it also holds the written size to the declared one
    // (`entry` names the entry in that text). A failure to close is a failed write, a failure to
    // rename a failed create.
    Status<ClientInstallError> commit(const std::string& entry);

private:
    EntryFile(int fd, std::filesystem::path target, std::filesystem::path final_path, std::filesystem::path staging,
              std::uint64_t declared);
    ClientInstallError write_error(int errnum) const;

    UniqueFd fd_;
    std::filesystem::path target_;      // as the archive names it, for the texts
    std::filesystem::path final_path_;  // where the finished file goes
    std::filesystem::path staging_;     // empty once the file is in place
    std::uint64_t declared_;
    std::uint64_t written_ = 0;
};

}  // namespace brisvale::client_install
