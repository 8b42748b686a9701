#pragma once
// Streaming inflate of one raw deflate stream (a ZIP entry's data) with its CRC-32.
//
// ISA-L's inflater decodes at several times zlib's speed and keeps its own history, so output
// may go anywhere in any piece size. zlib stays as the fall-back: a stream ISA-L refuses is read
// again from its start with zlib, which either decodes it (the bytes already handed out are
// skipped) or names the fault in its own words.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/result.h"
#include "lib/zip/zip_error.h"

namespace brisvale::zip {

// Where the compressed bytes come from; rewind() starts them again from the first byte.
class CompressedInput {
public:
    virtual ~CompressedInput() = default;
    // Up to `size` bytes into `out`; 0 at the end.
    virtual Result<std::size_t, ZipError> read(unsigned char* out, std::size_t size) = 0;
    virtual Status<ZipError> rewind() = 0;
};

// The large state of a decoder (ISA-L's tables and history, the input buffer), kept between
// entries so that extracting many small files does not build it afresh for each one.
struct InflateScratch;
struct InflateScratchDeleter {
    void operator()(InflateScratch* scratch) const;
};
using InflateScratchPtr = std::unique_ptr<InflateScratch, InflateScratchDeleter>;
InflateScratchPtr make_inflate_scratch();

class DeflateStream {
public:
    DeflateStream(CompressedInput& input, InflateScratchPtr scratch);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Up to `size` bytes of the inflated data; 0 once the stream has ended. Corrupt or cut data
    // are an error.
    Result<std::size_t, ZipError> read(unsigned char* out, std::size_t size);
    // CRC-32 of all the data handed out; complete once read() has answered 0.
    std::uint32_t crc() const;
    // Gives the scratch back for the next entry.
    InflateScratchPtr release_scratch();

private:
    Result<std::size_t, ZipError> read_isal(unsigned char* out, std::size_t size);
    Result<std::size_t, ZipError> read_zlib(unsigned char* out, std::size_t size);
    Status<ZipError> switch_to_zlib();
    // Reads the next piece of compressed input into the scratch buffer, which either decoder
    // takes its input from: its length, 0 once the input has ended (input_ended_ then says so).
    Result<std::size_t, ZipError> refill_input();

    struct Zlib;
    CompressedInput& input_;
    InflateScratchPtr scratch_;
    std::unique_ptr<Zlib> zlib_;  // set once ISA-L has refused the stream
    bool zlib_needed_ = false;
    bool input_ended_ = false;
    bool ended_ = false;
    std::uint64_t handed_out_ = 0;
    std::uint32_t zlib_crc_ = 0;
};

}  // namespace brisvale::zip
