#pragma once
// Writes a ZIP archive entry by entry into a file the caller has opened. A file entry's bytes are
// deflated as they are handed over, so the caller reads each source once, from the descriptor it
// opened, while it holds it: nothing is kept whole, and nothing is opened again by name later.
// Entries use 32-bit sizes, whose highest value is ZIP64's mark (a file of 4 GiB less one byte or
// more is refused); the archive's offsets and entry count grow into the ZIP64 form where they must.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/result.h"
#include "lib/zip/zip_error.h"

namespace brisvale::zip {

// What every entry of one archive carries.
struct EntryStamp {
    std::uint16_t dos_date = 0x0021;  // 1980-01-01
    std::uint16_t dos_time = 0;       // 00:00:00
    int level = 6;                    // deflate level of file entries
};

// The text of a file entry that outgrew the 32-bit sizes.
inline constexpr const char* kLargeFileText = "Large file option has not been set";
// The most bytes a file entry holds: the highest 32-bit value is ZIP64's mark.
inline constexpr std::uint64_t kLargestFileEntry = 0xFFFFFFFEu;

class ZipWriter {
public:
    // Writes at the current end of `fd` (a new, empty, seekable file); the descriptor stays the
    // caller's. Every entry is made on Unix with the Unix `mode` given for it, and its name
    // carries the language-encoding flag exactly when it holds bytes beyond ASCII.
    ZipWriter(int fd, EntryStamp stamp = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A folder entry (stored, no data); `name` ends in '/'.
    Status<ZipError> add_folder(std::string_view name, std::uint32_t mode);

    // A file entry, deflated: begin it, hand over its bytes in pieces, end it. Writing fails with
    // kLargeFileText once the entry outgrows 32-bit sizes, and with the errno of a failed write.
    Status<ZipError> begin_file(std::string_view name, std::uint32_t mode);
    Status<ZipError> write(const void* data, std::size_t size);
    Status<ZipError> end_file();

    // Writes the central directory and the end record; an archive without entries is the end
    // record alone. The caller flushes and closes the file.
    Status<ZipError> finish();

    std::size_t entries() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisvale::zip
