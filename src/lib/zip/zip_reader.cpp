/*
 * Opens ZIP archives through libzip, describes their entries and streams an entry's data into the
 * caller's buffer. open and reopen both end in read_directory, which passes the descriptor on to a
 * FILE, a zip source and finally the archive. open_entry picks the route for an entry, and
 * EntryReader::Impl applies the size limit on either one. An EntryReader uses the archive of its
 * ZipReader and gives scratch back to its list, so it has to be destroyed first; moving the
 * ZipReader is no problem, as both live in its heap-allocated Impl.
 */
#include "lib/zip/zip_reader.h"

#include <fcntl.h>
#include <isa-l/crc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "lib/os_error.h"
#include "lib/zip/deflate_stream.h"

namespace brisvale::zip {
namespace {

constexpr std::size_t kReadBuffer = 1 << 20;

// The text belongs to the error object, so it is copied before a caller runs zip_error_fini.
std::string zip_error_text(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

std::string archive_error(zip_t* archive) { return zip_error_text(zip_get_error(archive)); }

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            out += s[i++];
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        }
        // A byte that starts no sequence, or a sequence that runs past the end, fails here before
        // any following byte is read.
        bool ok = len != 0 && i + len <= s.size();
        // The shift leaves the lead byte's value bits: mask 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t cp = ok ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // `min` refuses overlong forms: C0 AF decodes to 0x2F, below 0x80, and so does not turn
        // into a slash.
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, and decoding resumes at the next: a cut E2 82 gives
            // two U+FFFD.
            ++i;
        }
    }
    return out;
}

}  // namespace

// Backslashes become slashes before the prefix checks, so both separators follow the same rules,
// and a stack of parts then resolves "." and "..". "Interface\AddOns\..\Fonts" gives
// "Interface/Fonts", while "a/../../b" climbs above its start and gives nothing. A name such as
// "./" gives an empty string, which is not the same answer as a refusal.
std::optional<std::string> safe_relative_name(std::string_view raw_name) {
    if (raw_name.find('\0') != std::string_view::npos) return std::nullopt;
    std::string name = valid_utf8(raw_name);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (!name.empty() && name.front() == '/') return std::nullopt;  // root or share
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        return std::nullopt;  // drive prefix
    }
    // The parts are views into `name`, which must not change until `out` has been built.
    std::vector<std::string_view> parts;
    std::string_view rest = name;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Doubled and trailing slashes leave empty parts: "a//b/" becomes "a/b".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

namespace {

// The compressed bytes of one entry, read through libzip without its decompression.
class RawEntryInput : public CompressedInput {
public:
    // Opens nothing yet; open() has to succeed before the first read().
    RawEntryInput(zip_t* archive, zip_uint64_t index) : archive_(archive), index_(index) {}
    ~RawEntryInput() override { close(); }

    Status<ZipError> open() {
        // Closing an earlier handle first lets rewind() use this same method.
        close();
        // ZIP_FL_COMPRESSED makes libzip hand over the bytes as they lie in the archive; for a
        // stored entry these are the content itself.
        file_ = zip_fopen_index(archive_, index_, ZIP_FL_COMPRESSED);
        if (!file_) return Err(ZipError{std::nullopt, archive_error(archive_)});
        return ok_unit;
    }
    Result<std::size_t, ZipError> read(unsigned char* out, std::size_t size) override {
        zip_int64_t n = zip_fread(file_, out, size);
        if (n < 0) return Err(ZipError{std::nullopt, zip_error_text(zip_file_get_error(file_))});
        return static_cast<std::size_t>(n);
    }
    // A fresh handle begins at the first compressed byte, so no seeking is needed.
    Status<ZipError> rewind() override { return open(); }

private:
    void close() {
        if (file_) zip_fclose(file_);
        file_ = nullptr;
    }
    zip_t* archive_;
    zip_uint64_t index_;
    zip_file_t* file_ = nullptr;
};

}  // namespace

// Stored and deflate entries are read as their raw bytes and inflated here (ISA-L, zlib as its
// fall-back), with large input pieces and the CRC-32 and size checked against the central
// directory: libzip's own layered decompression costs about a third more time with zlib. Other
// entries (another method, encryption) go through libzip's decompression. Either way an entry
// that yields more than its declared size is stopped at that point.
struct EntryReader::Impl {
    std::string name;
    std::uint64_t expected_size = 0;
    // Never above expected_size, so the subtraction in read() cannot wrap.
    std::uint64_t produced = 0;
    bool ended = false;
    // Raw stored or deflate data.
    std::unique_ptr<RawEntryInput> raw;
    // Reads through *raw, which is therefore declared before it and destroyed after it.
    std::unique_ptr<DeflateStream> deflate;
    std::uint32_t expected_crc = 0;
    // Used for stored entries only; DeflateStream keeps the CRC-32 of inflated ones.
    std::uint32_t stored_crc = 0;
    // Any other entry, decompressed by libzip.
    zip_file_t* file = nullptr;
    // Where the inflate scratch goes back to when the entry is done.
    std::vector<InflateScratchPtr>* spare = nullptr;

    ~Impl() {
        // The scratch has to be taken out before the stream that owns it is reset.
        if (deflate && spare) spare->push_back(deflate->release_scratch());
        deflate.reset();
        if (file) zip_fclose(file);
    }

    Result<std::size_t, ZipError> fail(std::string text) { return Err(ZipError{std::nullopt, std::move(text)}); }

    Result<std::size_t, ZipError> read_data(unsigned char* out, std::size_t size) {
        // Asked first, because a deflate entry has `raw` set as well.
        if (deflate) return deflate->read(out, size);
        if (raw) {
            auto n = raw->read(out, size);
            if (n) stored_crc = crc32_gzip_refl(stored_crc, out, *n);
            return n;
        }
        zip_int64_t n = zip_fread(file, out, size);
        if (n < 0) return fail(zip_error_text(zip_file_get_error(file)));
        return static_cast<std::size_t>(n);
    }

    // The buffer must not be empty, since a read of 0 bytes counts as the end and starts the final
    // check. After a CRC or size error `ended` is set and further calls answer 0, so the caller
    // has to treat the first error as final.
    Result<std::size_t, ZipError> read(std::span<char> buffer) {
        if (ended) return std::size_t{0};
        auto* out = reinterpret_cast<unsigned char*>(buffer.data());
        auto got = read_data(out, buffer.size());
        if (!got) return got;
        const std::size_t n = *got;
        if (n == 0) {
            ended = true;
            if (raw) {
                const std::uint32_t crc = deflate ? deflate->crc() : stored_crc;
                // libzip does not check the content of an entry it hands over compressed, so size
                // and CRC-32 are compared here.
                if (produced != expected_size || crc != expected_crc) return fail("CRC error");
            }
            return std::size_t{0};
        }
        // With 100 bytes declared and 90 produced, a piece of 20 exceeds the remaining 10 and
        // fails; a piece of exactly 10 passes.
        if (n > expected_size - produced) {
            // A lying archive: a small declared size over a stream that inflates without end
            // would otherwise fill the disk.
            ended = true;
            return fail("zip entry " + name + " is larger than its declared size of " + std::to_string(expected_size) +
                        " bytes");
        }
        produced += n;
        return n;
    }
};

EntryReader::EntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EntryReader::~EntryReader() = default;
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;

Result<std::size_t, ZipError> EntryReader::read(std::span<char> buffer) { return impl_->read(buffer); }

struct ZipReader::Impl {
    zip_t* archive = nullptr;
    // The descriptor the archive is read from: libzip's, open until the archive is discarded.
    int fd = -1;
    // Inflate scratch of finished entries, for the next ones (entries are read on one thread).
    std::vector<InflateScratchPtr> spare;
    ~Impl() {
        // Discarding the archive also frees its source, which closes the FILE and with it `fd`;
        // nothing here closes `fd` separately.
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader, ZipError> ZipReader::open(const std::filesystem::path& path, Links links) {
    auto opened = open_regular(path, O_RDONLY, links);
    if (!opened) return Err(ZipError{opened.error().errnum, opened.error().reason()});
    return read_directory(std::move(opened).value());
}

// Starts from the descriptor already held, as the reader keeps no path. The new reader has its own
// libzip archive and its own scratch list.
Result<ZipReader, ZipError> ZipReader::reopen() const {
    auto fd = reopen_regular(impl_->fd, O_RDONLY);
    if (!fd) return Err(ZipError{fd.error().errnum, fd.error().reason()});
    return read_directory(std::move(fd).value());
}

// Ownership moves one step at a time, and each failure frees what has been reached: `opened` holds
// the descriptor until fdopen succeeds, the FILE until the source exists, the source until the
// archive is open.
Result<ZipReader, ZipError> ZipReader::read_directory(UniqueFd opened) {
    // The FILE takes the descriptor over once it is made.
    const int fd = opened.get();
    auto impl = std::make_unique<Impl>();
    zip_error_t error;
    zip_error_init(&error);
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // Saved at once, before another call can change errno.
        const int e = errno;
        return Err(ZipError{e, os_error_text(e)});
    }
    (void)opened.release();
    // libzip reads the archive in small pieces; a large stdio buffer turns them into few reads.
    std::setvbuf(file, nullptr, _IOFBF, kReadBuffer);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);  // owns the FILE on success
    if (!source) std::fclose(file);
    if (!source) {
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        return Err(ZipError{std::nullopt, std::move(text)});
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; freeing it closes the FILE too.
        zip_source_free(source);
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        return Err(ZipError{std::nullopt, std::move(text)});
    }
    zip_error_fini(&error);
    impl->archive = archive;
    impl->fd = fd;
    return ZipReader(std::move(impl));
}

std::size_t ZipReader::entry_count() const {
    zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
    // A negative count becomes 0, so a loop over the entries does nothing.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

Result<EntryInfo, ZipError> ZipReader::entry(std::size_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(impl_->archive, index, 0, &st) != 0) {
        return Err(ZipError{std::nullopt, archive_error(impl_->archive)});
    }
    EntryInfo info;
    info.index = index;
    // libzip sets a bit in `valid` for each field it could fill in; the others must not be read.
    info.raw_name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    // An unknown size shows as 0 here, whereas open_entry takes it as no limit.
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // raw_name still has its original separators, so a trailing backslash marks a folder as well.
    info.is_directory = !info.raw_name.empty() && (info.raw_name.back() == '/' || info.raw_name.back() == '\\');
    return info;
}

// Takes the raw route only when method, encryption, size and CRC-32 are all known, since the
// checks at the end of the data rely on them. Everything else is left to libzip.
Result<EntryReader, ZipError> ZipReader::open_entry(std::size_t index) const {
    auto impl = std::make_unique<EntryReader::Impl>();
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t needed =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // A failed lookup does not return here: it leaves `known` false, and zip_fopen_index below
    // reports the error.
    const bool known = zip_stat_index(impl_->archive, index, 0, &st) == 0 && (st.valid & needed) == needed;
    const bool plain = known && st.encryption_method == ZIP_EM_NONE &&
                       (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
    impl->name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    // Without a declared size the limit is the largest 64-bit number, which no real entry reaches.
    impl->expected_size = (st.valid & ZIP_STAT_SIZE) ? st.size : std::numeric_limits<std::uint64_t>::max();
    if (plain) {
        impl->raw = std::make_unique<RawEntryInput>(impl_->archive, index);
        if (auto opened = impl->raw->open(); !opened) return Err(opened.error());
        impl->expected_crc = st.crc;
        if (st.comp_method == ZIP_CM_DEFLATE) {
            InflateScratchPtr scratch;
            // With no spare scratch the null pointer makes DeflateStream build its own. Entries
            // open at the same time thus each have one, and the list grows no longer than the
            // largest number open together.
            if (!impl_->spare.empty()) {
                scratch = std::move(impl_->spare.back());
                impl_->spare.pop_back();
            }
            impl->deflate = std::make_unique<DeflateStream>(*impl->raw, std::move(scratch));
            // Points into the reader's Impl, where the entry's destructor puts the scratch back.
            impl->spare = &impl_->spare;
        }
    } else {
        impl->file = zip_fopen_index(impl_->archive, index, 0);
        if (!impl->file) return Err(ZipError{std::nullopt, archive_error(impl_->archive)});
    }
    return EntryReader(std::move(impl));
}

}  // namespace brisvale::zip
