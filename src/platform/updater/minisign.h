#pragma once
// Verification of minisign signatures (Ed25519), the format the update feed's packages are signed
// in. Both the legacy form "Ed" (the signature covers the file itself) and the default form "ED"
// (it covers the file's BLAKE2b-512 hash) are accepted; the key id must match, and the global
// signature over the signature and the trusted comment must verify too, so that a comment cannot
// be swapped under a valid signature.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/updater/update_error.h"

namespace brisvale::updater {

struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED"
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<unsigned char, 64> global_signature{};
};

// Reads a public key given as any of: base64 of the two-line key file (the configured form), the
// two-line key file itself, or its key line alone.
Result<MinisignPublicKey, UpdateError> parse_minisign_public_key(std::string_view text);

// Reads a signature given as the four-line signature file or as base64 of it (how update feeds
// usually carry it).
Result<MinisignSignature, UpdateError> parse_minisign_signature(std::string_view text);

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

// Checks `message` against `signature` and `key`. Unit only when every check passes.
Status<UpdateError> verify_minisign(std::span<const unsigned char> message, const MinisignSignature& signature,
                                    const MinisignPublicKey& key);

// Parses both texts, then verifies.
Status<UpdateError> verify_minisign_text(std::span<const unsigned char> message, std::string_view signature_text,
                                         std::string_view public_key_text);

}  // namespace brisvale::updater
