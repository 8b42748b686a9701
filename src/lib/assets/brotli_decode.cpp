/*
 * Decompresses a brotli stream held whole in memory. The decoder gets all the input at once and
 * the output string grows by one chunk per pass until the decoder reports success or a failure.
 */
#include "lib/assets/brotli_decode.h"

#include <memory>

#include <brotli/decode.h>

namespace brisvale::assets {

Result<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>
        state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return Err(std::string("brotli decoder could not be created"));

    std::string out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    // An input of 100 bytes gives chunks of 1424; the added 1024 keeps room even for an empty
    // input.
    std::size_t chunk = compressed.size() * 4 + 1024;
    for (;;) {
        std::size_t used = out.size();
        out.resize(used + chunk);
        std::size_t available_out = chunk;
        // Taken anew on each pass, because resize may have moved the string's buffer.
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
        auto result =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Drops the unwritten tail, so that out.size() is again the exact count of decoded bytes
        // and the next pass appends right after them.
        out.resize(used + (chunk - available_out));
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) return Err(std::string("brotli stream is followed by extra bytes"));
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            // No further input exists to hand over, so a request for more means the stream ended
            // early.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return Err(std::string("brotli stream is cut short"));
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return Err(std::string("brotli stream is corrupt: ") +
                           BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
        }
    }
}

}  // namespace brisvale::assets
