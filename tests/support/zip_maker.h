#pragma once
// ZIP archives made for the tests with libzip, as they are or with a damaged entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brisvale::test {

struct ZipEntry {
    std::string name;  // stored exactly as given (backslashes, "../", absolute names and all)
    std::string data;  // empty with a name ending in '/' or '\': a folder entry
    bool deflate = true;
};

// Writes a ZIP archive with these entries in this order and answers its bytes.
std::string make_zip(const std::vector<ZipEntry>& entries);

// Flips one byte inside the stored data `needle` of an archive: its CRC-32 no longer matches.
std::string corrupt_stored_data(std::string archive, const std::string& needle);

// Flips the byte at `offset` of the (compressed) data of entry `name`: its data are corrupt from
// there on.
std::string corrupt_entry_data(std::string archive, const std::string& name, std::size_t offset);

// Rewrites the uncompressed size that the local header and the central directory record of entry
// `name` declare (archives without ZIP64 fields, as make_zip writes them): a lying archive.
std::string declare_size(std::string archive, const std::string& name, std::uint32_t size);

}  // namespace brisvale::test
