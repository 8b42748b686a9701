/*
 * Builds a ZIP archive front to back: each entry puts out its local header and then its deflated
 * data, and the central directory made from the collected `Central` records comes last. Output
 * gathers in `pending` and goes to the descriptor once 64 KiB have built up or a flush is forced,
 * while `written` keeps the logical position that header offsets are taken from. A file's CRC and
 * sizes are known only after its data, so its header starts with zeros there and is patched later.
 * The calls for a file must run begin_file, write, end_file with no other entry in between, and
 * finish comes after them all.
 */
#include "lib/zip/zip_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "lib/files/write_all.h"
#include "lib/os_error.h"

namespace brisvale::zip {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
// The high byte of "version made by" names the host system, 3 being Unix; the low byte takes the
// version, so with version 20 the field is 0x0314.
constexpr std::uint16_t kMadeOnUnix = 3 << 8;
constexpr std::uint16_t kVersion = 20;        // deflate and folders
constexpr std::uint16_t kVersionZip64 = 45;   // an offset or a count past 32 (16) bits
constexpr std::uint16_t kUtf8Name = 1 << 11;  // the language-encoding flag
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// The highest 32-bit value, which in a size or an offset field means "see the ZIP64 field".
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// As an entry count this value sends the reader to the ZIP64 record; it is also the longest name,
// whose length field has 16 bits.
constexpr std::uint64_t kMax16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kBuffer = 64 * 1024;
// Where a local header holds its CRC-32 and sizes, written once the data are done.
constexpr std::uint64_t kLocalSumsAt = 14;

ZipError os_failure(int err) { return ZipError{err, os_error_text(err)}; }

bool beyond_ascii(std::string_view name) {
    // Where char is signed, bytes from 0x80 up are negative, and without the cast the comparison
    // would never hold.
    return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Little-endian fields appended to a byte string.
class Bytes {
public:
    Bytes& u16(std::uint64_t v) { return put(v, 2); }
    Bytes& u32(std::uint64_t v) { return put(v, 4); }
    Bytes& u64(std::uint64_t v) { return put(v, 8); }
    Bytes& text(std::string_view s) {
        out_.append(s);
        return *this;
    }
    const std::string& str() const { return out_; }

private:
    Bytes& put(std::uint64_t v, int n) {
        // Lowest byte first: 0x04034b50 comes out as 50 4b 03 04. Bits above the field's width are
        // dropped silently, so callers must bound their values first.
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return *this;
    }
    std::string out_;
};

struct Central {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = kStored;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t mode = 0;
    std::uint64_t offset = 0;  // of the local header
};

}  // namespace

struct ZipWriter::Impl {
    int fd;
    EntryStamp stamp;
    // Zeroed so that zlib uses its default allocators. zlib's state points back at this struct, so
    // it must not move once set up.
    z_stream z{};
    bool z_ready = false;
    std::uint64_t written = 0;  // bytes of the archive so far, buffered ones included
    std::string pending;        // not yet written to the file
    std::vector<Central> central;
    // Cleared only after the deflate stream has ended, and finish() refuses to run while it is
    // set.
    bool in_file = false;
    std::uint64_t in_size = 0;   // bytes handed over for the open file entry
    std::uint64_t out_size = 0;  // its deflated bytes
    std::uint32_t crc = 0;
    std::array<unsigned char, kBuffer> out{};

    Status<ZipError> flush() {
        if (pending.empty()) return ok_unit;
        if (auto w = write_all(fd, pending.data(), pending.size()); !w) return Err(os_failure(w.error().errnum));
        pending.clear();
        return ok_unit;
    }

    Status<ZipError> put(std::string_view bytes) {
        pending.append(bytes);
        // Counted when buffered, not when written to the file, so that the next entry's offset is
        // right while earlier bytes still wait in `pending`.
        written += bytes.size();
        if (pending.size() >= kBuffer) return flush();
        return ok_unit;
    }

    // Writes `bytes` over what the archive holds at `at` (a header already put): in the buffer
    // while it is still there, else in the file, which then goes on at its end.
    Status<ZipError> patch(std::uint64_t at, std::string_view bytes) {
        // With 70000 bytes put and 4000 still pending, the buffer starts at archive offset 66000:
        // a patch at 67000 goes to buffer position 1000, one at 100 goes to the file.
        const std::uint64_t pending_from = written - pending.size();
        if (at >= pending_from) {
            pending.replace(at - pending_from, bytes.size(), bytes);
            return ok_unit;
        }
        if (auto flushed = flush(); !flushed) return flushed;
        if (::lseek(fd, static_cast<off_t>(at), SEEK_SET) < 0) return Err(os_failure(errno));
        if (auto w = write_all(fd, bytes.data(), bytes.size()); !w) return Err(os_failure(w.error().errnum));
        // flush() writes at the descriptor's current position, so without this seek the next block
        // would overwrite the data after the patched header.
        if (::lseek(fd, 0, SEEK_END) < 0) return Err(os_failure(errno));
        return ok_unit;
    }

    Status<ZipError> local_header(const Central& e) {
        Bytes h;
        h.u32(kLocalHeader).u16(kVersion).u16(e.flags).u16(e.method).u16(stamp.dos_time).u16(stamp.dos_date);
        h.u32(e.crc).u32(e.compressed).u32(e.size).u16(e.name.size()).u16(0).text(e.name);
        return put(h.str());
    }

    Status<ZipError> start_entry(std::string_view name, std::uint32_t mode, std::uint16_t method) {
        if (name.size() > kMax16) return Err(ZipError{std::nullopt, "entry name is too long"});
        Central e;
        e.name = std::string(name);
        e.flags = beyond_ascii(name) ? kUtf8Name : 0;
        e.method = method;
        e.mode = mode;
        // Must be taken before local_header() advances `written`; both the directory and the later
        // patch find the header through it.
        e.offset = written;
        central.push_back(std::move(e));
        return local_header(central.back());
    }

    // Deflates `size` bytes (with `finish`, the end of the stream) into the archive.
    Status<ZipError> deflate_into(const void* data, std::size_t size, bool finish) {
        z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = ::deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is no failure here: it comes back when the previous call filled the
            // output exactly and nothing was left, and the test on `avail_out` then ends the loop.
            if (rc == Z_STREAM_ERROR) return Err(ZipError{std::nullopt, "deflate failed"});
            const std::size_t made = out.size() - z.avail_out;
            out_size += made;
            // Checked apart from the input size, because data that do not compress come out
            // slightly larger than they went in.
            if (out_size >= kMax32) return Err(ZipError{std::nullopt, kLargeFileText});
            if (auto put_ok = put({reinterpret_cast<const char*>(out.data()), made}); !put_ok) return put_ok;
            // Without `finish`, deflate has taken all input once it leaves room in the output.
            if (finish ? rc == Z_STREAM_END : z.avail_out != 0) return ok_unit;
        }
    }

    Status<ZipError> central_directory() {
        const std::uint64_t start = written;
        // 65534 entries still fit the plain end record; 65535 is itself the ZIP64 mark.
        bool zip64 = central.size() >= kMax16;
        for (const Central& e : central) {
            const bool far = e.offset >= kMax32;
            zip64 = zip64 || far;
            Bytes extra;
            // The ZIP64 field holds only the values marked in the header. Sizes stay within 32
            // bits, so it is just the offset: 8 bytes after the tag and length.
            if (far) extra.u16(kZip64Extra).u16(8).u64(e.offset);
            Bytes h;
            h.u32(kCentralHeader).u16(kMadeOnUnix | (far ? kVersionZip64 : kVersion));
            h.u16(far ? kVersionZip64 : kVersion).u16(e.flags).u16(e.method).u16(stamp.dos_time).u16(stamp.dos_date);
            h.u32(e.crc).u32(e.compressed).u32(e.size).u16(e.name.size()).u16(extra.str().size()).u16(0);
            // The upper half of the external attributes holds the Unix mode: 0100644 is 0x81A4 and
            // is stored as 0x81A40000.
            h.u16(0).u16(0).u32(std::uint64_t{e.mode} << 16).u32(far ? kMax32 : e.offset);
            h.text(e.name).text(extra.str());
            if (auto put_ok = put(h.str()); !put_ok) return put_ok;
        }
        const std::uint64_t size = written - start;
        // The directory can start past the limit though no entry does, when the last entry's data
        // cross it.
        zip64 = zip64 || start >= kMax32 || size >= kMax32;
        Bytes end;
        if (zip64) {
            const std::uint64_t record = written;
            // 44 is the length of the record after its signature and this length field: 2 + 2 + 4
            // + 4 and four 8-byte values.
            end.u32(kZip64EndRecord).u64(44).u16(kMadeOnUnix | kVersionZip64).u16(kVersionZip64).u32(0).u32(0);
            end.u64(central.size()).u64(central.size()).u64(size).u64(start);
            end.u32(kZip64Locator).u32(0).u64(record).u32(1);
        }
        const std::uint64_t count = std::min<std::uint64_t>(central.size(), kMax16);
        end.u32(kEndRecord).u16(0).u16(0).u16(count).u16(count);
        end.u32(std::min(size, kMax32)).u32(std::min(start, kMax32)).u16(0);
        if (auto put_ok = put(end.str()); !put_ok) return put_ok;
        return flush();
    }
};

ZipWriter::ZipWriter(int fd, EntryStamp stamp) : impl_(std::make_unique<Impl>()) {
    impl_->fd = fd;
    impl_->stamp = stamp;
    // Raw deflate (no zlib wrapper), as ZIP stores it.
    impl_->z_ready = ::deflateInit2(&impl_->z, stamp.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZipWriter::~ZipWriter() {
    if (impl_->z_ready) ::deflateEnd(&impl_->z);
}

std::size_t ZipWriter::entries() const { return impl_->central.size(); }

// With no data, the zero CRC and sizes in the header are already final, so nothing is patched.
Status<ZipError> ZipWriter::add_folder(std::string_view name, std::uint32_t mode) {
    return impl_->start_entry(name, mode, kStored);
}

Status<ZipError> ZipWriter::begin_file(std::string_view name, std::uint32_t mode) {
    if (!impl_->z_ready) return Err(ZipError{std::nullopt, "deflate could not be set up"});
    // One stream serves every file entry; the reset drops the previous entry's state and keeps the
    // level and the allocated memory.
    if (::deflateReset(&impl_->z) != Z_OK) return Err(ZipError{std::nullopt, "deflate failed"});
    impl_->in_file = true;
    impl_->in_size = 0;
    impl_->out_size = 0;
    impl_->crc = static_cast<std::uint32_t>(::crc32(0L, Z_NULL, 0));
    return impl_->start_entry(name, mode, kDeflated);
}

Status<ZipError> ZipWriter::write(const void* data, std::size_t size) {
    Impl& w = *impl_;
    w.in_size += size;
    if (w.in_size > kLargestFileEntry) return Err(ZipError{std::nullopt, kLargeFileText});
    w.crc = static_cast<std::uint32_t>(::crc32(w.crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
    return w.deflate_into(data, size, false);
}

Status<ZipError> ZipWriter::end_file() {
    Impl& w = *impl_;
    // This must come before the sizes are read, since draining the stream still adds to
    // `out_size`. Even a file without bytes gets a short deflate stream.
    if (auto done = w.deflate_into(nullptr, 0, true); !done) return done;
    w.in_file = false;
    Central& e = w.central.back();
    e.crc = w.crc;
    e.compressed = static_cast<std::uint32_t>(w.out_size);
    e.size = static_cast<std::uint32_t>(w.in_size);
    Bytes sums;
    sums.u32(e.crc).u32(e.compressed).u32(e.size);
    // A 4-byte signature and five 2-byte fields precede the CRC, so for a header at offset 100
    // bytes 114 to 125 are replaced.
    return w.patch(e.offset + kLocalSumsAt, sums.str());
}

Status<ZipError> ZipWriter::finish() {
    if (impl_->in_file) return Err(ZipError{std::nullopt, "a file entry was not ended"});
    return impl_->central_directory();
}

}  // namespace brisvale::zip
