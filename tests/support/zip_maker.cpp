/*
 * Builds ZIP archives in memory with libzip and damages finished ones by editing their bytes.
 * make_zip hands back the whole archive as a string; the other functions take such a string by
 * value, change the copy and return it, so a caller can chain them. They find their place by the
 * fixed field offsets of the ZIP records, read little-endian through le16 and le32. A library
 * failure or an entry that can't be found ends in a std::runtime_error.
 */
#include "support/zip_maker.h"

#include <zip.h>

#include <stdexcept>

namespace brisvale::test {

std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) throw std::runtime_error("zip source");
    // zip_close drops the archive's reference to the source; this extra one keeps the buffer alive
    // so that the bytes can be read back afterwards.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip open");
    for (const auto& e : entries) {
        const bool folder = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        zip_int64_t index = -1;
        // A name ending in a backslash takes the file branch, because zip_dir_add would append a
        // '/' to it and the name would no longer be stored as given.
        if (folder && e.name.back() == '/') {
            index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source borrows the entry's bytes, and libzip reads them in zip_close, so
            // `entries` must stay unchanged until then.
            zip_source_t* src = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
            index = zip_file_add(archive, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index >= 0) {
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                         e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
            }
        }
        if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(archive));
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip close");
    // The buffer holds the finished archive once zip_close has succeeded. Seeking to the end gives
    // the size for the string, and the seek back makes the read start at byte 0.
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

std::string corrupt_stored_data(std::string archive, const std::string& needle) {
    auto at = archive.find(needle);
    if (at == std::string::npos) throw std::runtime_error("needle not in archive");
    // Takes the middle byte of the first match: a 5-byte needle is hit at index 2. The needle must
    // not occur earlier, for example in an entry name.
    archive[at + needle.size() / 2] ^= 0x5A;
    return archive;
}

namespace {
std::uint32_t le32(const std::string& b, std::size_t at) {
    // Going through unsigned char prevents sign extension: a byte of 0xFF would otherwise set
    // every higher bit of the result.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string corrupt_entry_data(std::string archive, const std::string& name, std::size_t offset) {
    for (std::size_t at = archive.find("PK\x03\x04"); at != std::string::npos;
         at = archive.find("PK\x03\x04", at + 4)) {
        const std::uint16_t name_len = le16(archive, at + 26);
        const std::uint16_t extra_len = le16(archive, at + 28);
        if (name_len == name.size() && archive.compare(at + 30, name_len, name) == 0) {
            // The data follow the 30-byte fixed header, the name and the extra field: for "a.txt"
            // without extra field, offset 0 is the byte at + 35. The caller keeps `offset` inside
            // the entry's data.
            archive[at + 30 + name_len + extra_len + offset] ^= 0x5A;
            return archive;
        }
    }
    throw std::runtime_error("no entry " + name);
}

std::string declare_size(std::string archive, const std::string& name, std::uint32_t size) {
    // Searched from the back, as this record closes the archive. It gives the entry count and the
    // start of the central directory.
    const std::size_t end = archive.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) throw std::runtime_error("no end of central directory");
    const std::uint16_t count = le16(archive, end + 10);
    std::size_t at = le32(archive, end + 16);
    bool found = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (le32(archive, at) != 0x02014b50) throw std::runtime_error("bad central directory record");
        const std::uint16_t name_len = le16(archive, at + 28);
        const std::uint16_t extra_len = le16(archive, at + 30);
        const std::uint16_t comment_len = le16(archive, at + 32);
        if (archive.compare(at + 46, name_len, name) == 0 && name_len == name.size()) {
            put32(archive, at + 24, size);
            const std::size_t local = le32(archive, at + 42);
            put32(archive, local + 22, size);
            found = true;
        }
        // Records have variable length: "a.txt" without extra field or comment moves on by 46 + 5
        // = 51 bytes.
        at += 46 + name_len + extra_len + comment_len;
    }
    if (!found) throw std::runtime_error("no entry " + name);
    return archive;
}

}  // namespace brisvale::test
