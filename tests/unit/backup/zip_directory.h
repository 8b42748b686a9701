#pragma once
// Reads the central directory of a ZIP file byte by byte, so that the tests check what the
// archive holds independently of the library that wrote it.
#include <cstdint>
#include <string>
#include <vector>

namespace brisvale::testing_zip {

struct CentralEntry {
    std::string name;
    std::uint16_t made_by_system = 0;  // upper byte of "version made by"
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t external_attributes = 0;
    std::uint32_t local_header_offset = 0;
};

// The entries in central-directory order; empty when the bytes hold no end record.
std::vector<CentralEntry> read_central_directory(const std::string& bytes);

}  // namespace brisvale::testing_zip
