#include "lib/zip/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "lib/os_error.h"

namespace brisvale::zip {
namespace {

constexpr std::size_t kReadBuffer = 1 << 20;
constexpr std::size_t kRawInputSize = 256 * 1024;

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
        bool ok = len != 0 && i + len <= s.size();
        std::uint32_t cp = ok ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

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
    std::vector<std::string_view> parts;
    std::string_view rest = name;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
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

// Stored and deflate entries are read as their raw bytes and inflated here, with large input
// pieces and the CRC-32 and size checked against the central directory at the end: libzip's
// own layered decompression costs about a third more time. Other entries (another method,
// encryption) go through libzip's decompression.
struct EntryReader::Impl {
    zip_file_t* file = nullptr;
    bool raw = false;
    bool deflated = false;
    z_stream stream{};
    bool stream_ready = false;
    std::vector<unsigned char> input;
    bool input_ended = false;
    bool data_ended = false;
    bool checked = false;
    std::uint32_t crc = 0;
    std::uint32_t expected_crc = 0;
    std::uint64_t produced = 0;
    std::uint64_t expected_size = 0;

    ~Impl() {
        if (stream_ready) inflateEnd(&stream);
        if (file) zip_fclose(file);
    }

    Result<std::size_t, ZipError> fail(std::string text) { return Err(ZipError{std::nullopt, std::move(text)}); }

    // Raw bytes of the entry into `out`; 0 at their end.
    Result<std::size_t, ZipError> read_raw(unsigned char* out, std::size_t size) {
        zip_int64_t n = zip_fread(file, out, size);
        if (n < 0) return fail(zip_error_text(zip_file_get_error(file)));
        return static_cast<std::size_t>(n);
    }

    Result<std::size_t, ZipError> inflate_into(unsigned char* out, std::size_t size) {
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(size);
        while (stream.avail_out > 0 && !data_ended) {
            if (stream.avail_in == 0 && !input_ended) {
                auto n = read_raw(input.data(), input.size());
                if (!n) return Err(n.error());
                if (*n == 0) {
                    input_ended = true;
                } else {
                    stream.next_in = input.data();
                    stream.avail_in = static_cast<uInt>(*n);
                }
            }
            const int rc = ::inflate(&stream, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                data_ended = true;
            } else if (rc == Z_BUF_ERROR) {
                if (input_ended && stream.avail_in == 0) return fail("Compression error: unexpected end of data");
            } else if (rc != Z_OK) {
                return fail(std::string("Compression error: ") + (stream.msg ? stream.msg : "invalid data"));
            }
        }
        return size - stream.avail_out;
    }

    Result<std::size_t, ZipError> read(std::span<char> buffer) {
        auto* out = reinterpret_cast<unsigned char*>(buffer.data());
        std::size_t n = 0;
        if (!checked) {
            auto got = deflated ? inflate_into(out, buffer.size()) : read_raw(out, buffer.size());
            if (!got) return Err(got.error());
            n = *got;
        }
        if (n == 0) {
            if (!checked) {
                checked = true;
                if (produced != expected_size || crc != expected_crc) return fail("CRC error");
            }
            return std::size_t{0};
        }
        produced += n;
        if (produced > expected_size) return fail("CRC error");
        crc = static_cast<std::uint32_t>(crc32_z(crc, out, n));
        return n;
    }
};

EntryReader::EntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EntryReader::~EntryReader() = default;
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;

Result<std::size_t, ZipError> EntryReader::read(std::span<char> buffer) {
    if (impl_->raw) return impl_->read(buffer);
    zip_int64_t n = zip_fread(impl_->file, buffer.data(), buffer.size());
    if (n < 0) return Err(ZipError{std::nullopt, zip_error_text(zip_file_get_error(impl_->file))});
    return static_cast<std::size_t>(n);
}

struct ZipReader::Impl {
    zip_t* archive = nullptr;
    ~Impl() {
        if (archive) zip_discard(archive);
    }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

Result<ZipReader, ZipError> ZipReader::open(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        return Err(ZipError{e, os_error_text(e)});
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return Err(ZipError{e, os_error_text(e)});
    }
    auto impl = std::make_unique<Impl>();
    zip_error_t error;
    zip_error_init(&error);
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        int e = errno;
        ::close(fd);
        return Err(ZipError{e, os_error_text(e)});
    }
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
        zip_source_free(source);
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        return Err(ZipError{std::nullopt, std::move(text)});
    }
    zip_error_fini(&error);
    impl->archive = archive;
    return ZipReader(std::move(impl));
}

std::size_t ZipReader::entry_count() const {
    zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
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
    info.raw_name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    info.is_directory = !info.raw_name.empty() && (info.raw_name.back() == '/' || info.raw_name.back() == '\\');
    return info;
}

Result<EntryReader, ZipError> ZipReader::open_entry(std::size_t index) const {
    auto impl = std::make_unique<EntryReader::Impl>();
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    const bool known = zip_stat_index(impl_->archive, index, 0, &st) == 0 && (st.valid & needed) == needed;
    const bool plain = known && st.encryption_method == ZIP_EM_NONE &&
                       (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
    if (plain) {
        impl->file = zip_fopen_index(impl_->archive, index, ZIP_FL_COMPRESSED);
        if (!impl->file) return Err(ZipError{std::nullopt, archive_error(impl_->archive)});
        impl->raw = true;
        impl->deflated = st.comp_method == ZIP_CM_DEFLATE;
        impl->expected_crc = st.crc;
        impl->expected_size = st.size;
        if (impl->deflated) {
            if (inflateInit2(&impl->stream, -MAX_WBITS) != Z_OK) {
                return Err(ZipError{std::nullopt, "Compression error: cannot start inflating"});
            }
            impl->stream_ready = true;
            impl->input.resize(kRawInputSize);
        }
    } else {
        impl->file = zip_fopen_index(impl_->archive, index, 0);
        if (!impl->file) return Err(ZipError{std::nullopt, archive_error(impl_->archive)});
    }
    return EntryReader(std::move(impl));
}

}  // namespace brisvale::zip
