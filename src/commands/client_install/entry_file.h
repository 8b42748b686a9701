#pragma once
// The file of one archive entry while it is written: created (or emptied), its declared size
// reserved on the disk where the file system can, filled through large writes.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "commands/client_install/client_install_error.h"
#include "lib/result.h"

namespace brisvale::client_install {

class EntryFile {
public:
    // Creates or truncates `target`. The reservation keeps the file's size at what has been
    // written (a cut-short entry looks cut short), and a disk too full for the entry fails here,
    // before any byte of it is written, with the "write" text of a full disk.
    static Result<EntryFile, ClientInstallError> create(const std::filesystem::path& target,
                                                        std::uint64_t declared_size);

    EntryFile(EntryFile&& other) noexcept;
    EntryFile& operator=(EntryFile&&) = delete;
    // An entry given up (cancel, an error): the file keeps what was written, and the space
    // reserved beyond it is given back.
    ~EntryFile();

    Status<ClientInstallError> write(const char* data, std::size_t size);
    // Closes the finished file; a failure to close is a failed write.
    Status<ClientInstallError> close();

private:
    EntryFile(int fd, std::filesystem::path target, std::uint64_t reserved);
    ClientInstallError write_error(int errnum) const;
    void release_unwritten();

    int fd_;
    std::filesystem::path target_;
    std::uint64_t reserved_;
    std::uint64_t written_ = 0;
};

}  // namespace brisvale::client_install
