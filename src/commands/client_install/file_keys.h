#pragma once
// Which file a path names, so that entries of one archive that reach the same file through two
// spellings (a linked folder, another letter case) count as one path.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "lib/files/file_id.h"

namespace brisvale::client_install {

// A file named by its folder's device and inode and its name in ASCII lower case. Names that
// differ only in case match even where the file system tells them apart: such a false match
// only orders two entries that could have been written at once.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;  // the whole path as text when the folder cannot be read

    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& key) const noexcept;
};

class FileKeys {
public:
    // The key of `path`. Folders are read once; those that cannot be read (not there yet) are
    // asked again next time.
    FileKey of(const std::filesystem::path& path);

private:
    std::unordered_map<std::string, FileId> folders_;
};

}  // namespace brisvale::client_install
