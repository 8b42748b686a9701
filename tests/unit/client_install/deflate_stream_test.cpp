#include "lib/zip/deflate_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/noise.h"

namespace brisvale::zip {
namespace {

using test::noise;

std::string raw_deflate(const std::string& data, int level = 6) {
    z_stream s{};
    if (deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::uint32_t zlib_crc(const std::string& data) {
    return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::string text(std::size_t size) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) s += "line " + std::to_string(i * 7919 % 10007) + " of the realm\n";
    s.resize(size);
    return s;
}

// Hands out its bytes in pieces of a set size; after a rewind it may hand out other bytes.
class PieceInput : public CompressedInput {
public:
    PieceInput(std::string first, std::string after_rewind, std::size_t piece)
        : bytes_(std::move(first)), after_rewind_(std::move(after_rewind)), piece_(piece) {}
    Result<std::size_t, ZipError> read(unsigned char* out, std::size_t size) override {
        const std::size_t n = std::min({size, piece_, bytes_.size() - at_});
        std::memcpy(out, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    Status<ZipError> rewind() override {
        ++rewinds;
        bytes_ = after_rewind_;
        at_ = 0;
        return ok_unit;
    }
    int rewinds = 0;

private:
    std::string bytes_;
    std::string after_rewind_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

// Reads the whole stream in pieces of `out_piece`; the error text if it fails.
std::pair<std::string, std::string> inflate_all(DeflateStream& stream, std::size_t out_piece) {
    std::string out;
    std::vector<unsigned char> block(out_piece);
    for (;;) {
        auto n = stream.read(block.data(), block.size());
        if (!n) return {out, n.error().message};
        if (*n == 0) return {out, ""};
        out.append(reinterpret_cast<const char*>(block.data()), *n);
    }
}

TEST(DeflateStream, InflatesWhatZlibDeflatedWithItsCrcInAnyPieceSizes) {
    struct Case {
        const char* name;
        std::string data;
        int level;
    };
    const Case cases[] = {
        {"empty", "", 6},
        {"short text", "set realmlist logon.example\n", 6},
        {"3 MiB of text", text(3 << 20), 6},
        {"noise (stored blocks)", noise(700'000, 5), 6},
        {"text at level 1", text(500'000), 1},
        {"text at level 9", text(500'000), 9},
        {"text without compression", text(200'000), 0},
    };
    for (const auto& c : cases) {
        const std::string compressed = raw_deflate(c.data, c.level);
        for (std::size_t in_piece : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
            for (std::size_t out_piece : {std::size_t{1}, std::size_t{777}, std::size_t{64} * 1024}) {
                if (c.data.size() > 100'000 && (in_piece == 1 || out_piece == 1)) continue;  // slow and adds nothing
                SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(in_piece) + " out " +
                             std::to_string(out_piece));
                PieceInput input(compressed, compressed, in_piece);
                DeflateStream stream(input, make_inflate_scratch());
                auto [out, error] = inflate_all(stream, out_piece);
                ASSERT_EQ(error, "");
                EXPECT_TRUE(out == c.data);
                EXPECT_EQ(stream.crc(), zlib_crc(c.data));
                EXPECT_EQ(input.rewinds, 0) << "ISA-L decoded it alone";
            }
        }
    }
}

// A scratch handed from entry to entry starts each one clean.
TEST(DeflateStream, AReusedScratchCarriesNothingOver) {
    InflateScratchPtr scratch = make_inflate_scratch();
    for (int i = 0; i < 3; ++i) {
        const std::string data = text(100'000 + i * 1000) + noise(5000, i);
        const std::string compressed = raw_deflate(data);
        PieceInput input(compressed, compressed, 1 << 20);
        DeflateStream stream(input, std::move(scratch));
        auto [out, error] = inflate_all(stream, 64 * 1024);
        ASSERT_EQ(error, "");
        EXPECT_TRUE(out == data);
        EXPECT_EQ(stream.crc(), zlib_crc(data));
        scratch = stream.release_scratch();
    }
}

// When ISA-L refuses a stream part-way, zlib reads it again from the start: the bytes already
// handed out are not handed out twice, and the CRC covers every byte once.
TEST(DeflateStream, AStreamIsaLRefusesIsReadAgainWithZlib) {
    const std::string data = text(400'000) + noise(100'000, 8);
    const std::string compressed = raw_deflate(data);
    // The first reading breaks off into bytes no inflater accepts; the second is whole.
    std::string broken = compressed.substr(0, compressed.size() / 2) + std::string(compressed.size() / 2, '\xFF');
    PieceInput input(broken, compressed, 4096);
    DeflateStream stream(input, make_inflate_scratch());

    auto [out, error] = inflate_all(stream, 64 * 1024);

    ASSERT_EQ(error, "");
    EXPECT_EQ(input.rewinds, 1);
    EXPECT_EQ(out.size(), data.size());
    EXPECT_TRUE(out == data);
    EXPECT_EQ(stream.crc(), zlib_crc(data));
}

// Corrupt or cut data are named by zlib, as before the faster inflater.
TEST(DeflateStream, CorruptAndCutDataAreErrorsInZlibsWords) {
    const std::string data = text(300'000);
    const std::string compressed = raw_deflate(data);
    std::string flipped = compressed;
    flipped[40] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"flipped byte", flipped, "Compression error: invalid distances set"},
        {"cut in half", compressed.substr(0, compressed.size() / 2), "Compression error: unexpected end of data"},
        {"no bytes at all", "", "Compression error: unexpected end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PieceInput input(c.bytes, c.bytes, 4096);
        DeflateStream stream(input, make_inflate_scratch());
        auto [out, error] = inflate_all(stream, 64 * 1024);
        EXPECT_EQ(error, c.error);
        EXPECT_LT(out.size(), data.size());
    }
}

}  // namespace
}  // namespace brisvale::zip
