/*
 * Inflates one stream piece by piece, with ISA-L first and, once that refuses, with zlib for the
 * rest. Both decoders take their input from the scratch buffer through refill_input, and
 * handed_out_ counts what the caller has received, so the switch can rewind, inflate that much
 * again and go on at the same position. Each decoder has its own CRC-32, and crc() answers from
 * the one in use. release_scratch has to come after the last read() and crc(), which still need
 * the scratch.
 */
#include "lib/zip/deflate_stream.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brisvale::zip {
namespace {
// Reads of this size go past stdio's buffer straight into ours.
constexpr std::size_t kInputSize = 1 << 20;
constexpr std::size_t kSkipBlock = 64 * 1024;

// os_errno stays empty, since the fault lies in the data and not in opening the file.
ZipError corrupt(std::string what) { return ZipError{std::nullopt, "Compression error: " + std::move(what)}; }
}  // namespace

struct InflateScratch {
    inflate_state isal;
    std::vector<unsigned char> input;
};

void InflateScratchDeleter::operator()(InflateScratch* scratch) const { delete scratch; }

InflateScratchPtr make_inflate_scratch() {
    InflateScratchPtr scratch(new InflateScratch{});
    scratch->input.resize(kInputSize);
    return scratch;
}

struct DeflateStream::Zlib {
    z_stream stream{};
    // Set once inflateInit2 has succeeded, so that inflateEnd is not run on a stream that was
    // never set up.
    bool ready = false;
    ~Zlib() {
        if (ready) inflateEnd(&stream);
    }
};

DeflateStream::DeflateStream(CompressedInput& input, InflateScratchPtr scratch)
    : input_(input), scratch_(scratch ? std::move(scratch) : make_inflate_scratch()) {
    // A reused scratch still carries the previous entry's state. The init clears it, crc_flag
    // included, so the flag is set afterwards.
    isal_inflate_init(&scratch_->isal);
    scratch_->isal.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, CRC-32 of the output kept
}

DeflateStream::~DeflateStream() = default;

InflateScratchPtr DeflateStream::release_scratch() { return std::move(scratch_); }

std::uint32_t DeflateStream::crc() const { return zlib_ ? zlib_crc_ : scratch_->isal.crc; }

Result<std::size_t, ZipError> DeflateStream::read(unsigned char* out, std::size_t size) {
    // An empty request is answered here because a 0 from a decoder marks the stream as ended.
    if (ended_ || size == 0) return std::size_t{0};
    if (!zlib_) {
        auto got = read_isal(out, size);
        if (got) {
            if (*got == 0) ended_ = true;
            // Counted only on success: what ISA-L wrote during a failing call is left out, and
            // read_zlib writes that stretch again from the start of `out`.
            handed_out_ += *got;
            return got;
        }
        if (!zlib_needed_) return got;  // the archive itself could not be read
        if (auto switched = switch_to_zlib(); !switched) return Err(switched.error());
    }
    auto got = read_zlib(out, size);
    if (got) {
        if (*got == 0) ended_ = true;
        handed_out_ += *got;
    }
    return got;
}

Result<std::size_t, ZipError> DeflateStream::read_isal(unsigned char* out, std::size_t size) {
    inflate_state& st = scratch_->isal;
    st.next_out = out;
    // The counter has 32 bits, so a larger request is simply answered with fewer bytes.
    st.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    const std::uint32_t asked = st.avail_out;
    while (st.avail_out > 0 && st.block_state != ISAL_BLOCK_FINISH) {
        if (st.avail_in == 0 && !input_ended_) {
            auto n = refill_input();
            if (!n) return Err(n.error());
            st.next_in = scratch_->input.data();
            st.avail_in = static_cast<std::uint32_t>(*n);
        }
        const std::uint32_t out_before = st.avail_out;
        const std::uint32_t in_before = st.avail_in;
        const int rc = isal_inflate(&st);
        // ISA-L also answers OK when it merely runs out of input. A call that neither takes nor
        // gives a byte after the input has ended shows that the stream was cut short.
        const bool stuck = input_ended_ && st.avail_in == in_before && st.avail_out == out_before &&
                           st.block_state != ISAL_BLOCK_FINISH;
        if (rc != ISAL_DECOMP_OK || stuck) {
            zlib_needed_ = true;
            // This text does not reach the caller: read() sees zlib_needed_ and switches.
            return Err(corrupt("ISA-L refused the stream"));
        }
    }
    return static_cast<std::size_t>(asked - st.avail_out);
}

Result<std::size_t, ZipError> DeflateStream::refill_input() {
    auto n = input_.read(scratch_->input.data(), scratch_->input.size());
    if (n && *n == 0) input_ended_ = true;
    return n;
}

Status<ZipError> DeflateStream::switch_to_zlib() {
    zlib_ = std::make_unique<Zlib>();
    // Negative window bits select raw deflate, without a zlib header or trailer.
    if (inflateInit2(&zlib_->stream, -MAX_WBITS) != Z_OK) return Err(corrupt("cannot start inflating"));
    zlib_->ready = true;
    if (auto rewound = input_.rewind(); !rewound) return rewound;
    // The new z_stream starts with avail_in 0, so whatever ISA-L left in the scratch buffer is
    // dropped and refilled from the first byte.
    input_ended_ = false;
    zlib_crc_ = 0;
    // The bytes handed out so far come again; they count into the CRC but are not handed out twice.
    std::vector<unsigned char> skip(kSkipBlock);
    std::uint64_t left = handed_out_;
    while (left > 0) {
        // Asking for no more than is left keeps new data out of the skip: 100,000 bytes go as
        // 65,536 and then 34,464.
        auto got = read_zlib(skip.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, skip.size())));
        if (!got) return Err(got.error());
        if (*got == 0) return Err(corrupt("unexpected end of data"));
        left -= *got;
    }
    return ok_unit;
}

Result<std::size_t, ZipError> DeflateStream::read_zlib(unsigned char* out, std::size_t size) {
    z_stream& stream = zlib_->stream;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
    const uInt asked = stream.avail_out;
    bool stream_end = false;
    while (stream.avail_out > 0 && !stream_end) {
        if (stream.avail_in == 0 && !input_ended_) {
            auto n = refill_input();
            if (!n) return Err(n.error());
            stream.next_in = scratch_->input.data();
            stream.avail_in = static_cast<uInt>(*n);
        }
        const int rc = ::inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            stream_end = true;
        } else if (rc == Z_BUF_ERROR) {
            // Z_BUF_ERROR only says that no progress was possible; it is an error once no more
            // input can come.
            if (input_ended_ && stream.avail_in == 0) return Err(corrupt("unexpected end of data"));
        } else if (rc != Z_OK) {
            return Err(corrupt(stream.msg ? stream.msg : "invalid data"));
        }
    }
    const std::size_t n = asked - stream.avail_out;
    zlib_crc_ = crc32_gzip_refl(zlib_crc_, out, n);
    return n;
}

}  // namespace brisvale::zip
