#pragma once
// Reads ZIP archives (stored and deflate entries, ZIP64 directories) through libzip. Entry data
// are streamed; each entry's CRC-32 is checked when it is read to its end, and a mismatch is a
// read error, as is data beyond the entry's declared size. Not thread-safe: one reader per
// thread (several readers may open the same archive, each on its own thread).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/files/open_regular.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"
#include "lib/zip/zip_error.h"

namespace brisvale::zip {

struct EntryInfo {
    std::size_t index = 0;
    std::string raw_name;    // as stored (decoded to UTF-8), separators unchanged
    std::uint64_t size = 0;  // uncompressed
    // The raw name ends with '/' or '\'.
    bool is_directory = false;
};

// Block size for streaming entry data.
inline constexpr std::size_t kBlockSize = 64 * 1024;

// The entry name as a relative path below the folder it is extracted into, components joined by
// '/', or nothing when the name is unsafe: a NUL byte, an absolute name (leading separator, drive
// prefix such as "C:", a share), or ".." parts that climb above the start. Backslashes count as
// separators; "." and empty parts are dropped. Text that is not valid UTF-8 has its bad sequences
// replaced by U+FFFD. A name of only "." parts gives the empty text.
std::optional<std::string> safe_relative_name(std::string_view raw_name);

class EntryReader {
public:
    ~EntryReader();
    EntryReader(EntryReader&&) noexcept;
    EntryReader& operator=(EntryReader&&) noexcept;

    // Reads up to buffer.size() bytes of the uncompressed data; 0 at the end. Corrupt data, a
    // CRC mismatch (found at the end) and more data than the declared size are errors.
    Result<std::size_t, ZipError> read(std::span<char> buffer);

private:
    friend class ZipReader;
    struct Impl;
    explicit EntryReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class ZipReader {
public:
    // Opens the archive and reads its central directory. Only a regular file is read (a named
    // pipe is refused, never waited on); `links` says whether a link at `path` is followed. A file
    // that cannot be opened is an error naming it.
    static Result<ZipReader, ZipError> open(const std::filesystem::path& path, Links links = Links::Follow);

    // Another reader of the very file this one reads, for another thread: opened again through
    // this reader's descriptor, never by name, so that whatever has taken the name since (another
    // file renamed over it, a link) is not read. Safe to call while this reader is in use.
    Result<ZipReader, ZipError> reopen() const;

    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    std::size_t entry_count() const;
    Result<EntryInfo, ZipError> entry(std::size_t index) const;
    // A decompressing reader of entry `index`. The reader must not outlive this archive.
    Result<EntryReader, ZipError> open_entry(std::size_t index) const;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    static Result<ZipReader, ZipError> read_directory(UniqueFd fd);
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisvale::zip
