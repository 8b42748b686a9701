/*
 * Reads a zip's central directory from the raw bytes, so that tests can check the recorded fields
 * directly. The end record gives the count and offset, and the records are then walked one after
 * another. Malformed input raises no error: the list is empty or stops early.
 */
#include "zip_directory.h"

namespace brisvale::testing_zip {
namespace {

// Little-endian, so the bytes 50 4b 05 06 give 0x06054b50. The caller keeps `at + n` within `b`;
// `n` is at most 4.
std::uint32_t le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

std::vector<CentralEntry> read_central_directory(const std::string& b) {
    std::vector<CentralEntry> entries;
    if (b.size() < 22) return entries;
    std::size_t end = std::string::npos;
    // Searches backwards because a comment may follow the 22-byte end record.
    for (std::size_t i = b.size() - 22 + 1; i-- > 0;) {
        if (le(b, i, 4) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end == std::string::npos) return entries;
    std::size_t count = le(b, end + 10, 2);
    std::size_t at = le(b, end + 16, 4);
    for (std::size_t n = 0; n < count && at + 46 <= b.size() && le(b, at, 4) == 0x02014b50; ++n) {
        CentralEntry e;
        e.made_by_system = static_cast<std::uint16_t>(le(b, at + 4, 2) >> 8);
        e.flags = static_cast<std::uint16_t>(le(b, at + 8, 2));
        e.method = static_cast<std::uint16_t>(le(b, at + 10, 2));
        e.dos_time = static_cast<std::uint16_t>(le(b, at + 12, 2));
        e.dos_date = static_cast<std::uint16_t>(le(b, at + 14, 2));
        e.crc = le(b, at + 16, 4);
        e.compressed_size = le(b, at + 20, 4);
        e.size = le(b, at + 24, 4);
        std::size_t name_len = le(b, at + 28, 2), extra_len = le(b, at + 30, 2), comment_len = le(b, at + 32, 2);
        e.external_attributes = le(b, at + 38, 4);
        e.local_header_offset = le(b, at + 42, 4);
        e.name = b.substr(at + 46, name_len);
        entries.push_back(e);
        // Three variable-length fields follow the 46 fixed bytes.
        at += 46 + name_len + extra_len + comment_len;
    }
    return entries;
}

}  // namespace brisvale::testing_zip
