/*
 * Decodes minisign keys and signatures into fixed-size arrays and checks a message against them
 * with libsodium. Both parsers pass their text through `file_text`, which unwraps an optional
 * outer base64 layer, then pick lines by position and check the decoded length before copying
 * bytes. `verify_minisign` compares key ids, then checks the signature over the message, then the
 * one over the comment, and stops at the first failure. A parsed trusted comment is therefore
 * unproven until `verify_minisign` succeeds.
 */
#include "platform/updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace brisvale::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space is part of the prefix, because the parser cuts exactly this length and what
// remains must match the signed bytes.
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // `sodium_init` returns 1 when the library was already initialised and a negative value on
    // failure, hence the test for at least 0. The static makes it run once, even with several
    // threads calling.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<unsigned char>> base64_decode(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Room for the largest result: each full group of four characters gives three bytes, and the
    // extra three cover an unpadded tail. A 56-character key line gets 45 bytes of room and
    // decodes to 42.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
        std::size_t len = 0;
        const char* end = nullptr;
        // Given an end pointer, libsodium can succeed after stopping at a foreign character, so
        // the decode counts only if it consumed the whole text.
        if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end, variant) == 0 &&
            end == text.data() + text.size()) {
            out.resize(len);
            return out;
        }
    }
    return std::nullopt;
}

// The views point into `text`, which must outlive them. Empty lines in between are kept, so
// positions stay true, while a final newline adds no extra line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        // A carriage return left on the trusted comment would join the bytes that the global
        // signature is checked over, and a file with CRLF line ends would fail.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool starts_with_untrusted(std::string_view text) { return text.substr(0, kUntrusted.size()) == kUntrusted; }

// The text of a file given either as itself or as base64 of itself.
std::optional<std::string> file_text(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    if (starts_with_untrusted(text)) return std::string(text);
    auto decoded = base64_decode(text);
    if (!decoded) return std::nullopt;
    std::string out(decoded->begin(), decoded->end());
    if (!starts_with_untrusted(out)) return std::nullopt;
    return out;
}

UpdateError key_invalid(std::string detail) { return {UpdateErrorKind::PublicKeyInvalid, std::move(detail)}; }
UpdateError sig_malformed(std::string detail) { return {UpdateErrorKind::SignatureMalformed, std::move(detail)}; }

}  // namespace

// Walks from the last byte to the first because the id is stored little-endian: bytes 01 00 00 00
// 00 00 00 00 print as "0000000000000001".
std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
    std::string out;
    char buf[3];
    for (int i = 7; i >= 0; --i) {
        std::snprintf(buf, sizeof buf, "%02X", key_id[static_cast<std::size_t>(i)]);
        out += buf;
    }
    return out;
}

Result<MinisignPublicKey, UpdateError> parse_minisign_public_key(std::string_view text) {
    std::string key_line;
    if (auto file = file_text(text)) {
        auto lines = lines_of(*file);
        if (lines.size() < 2) return Err(key_invalid("the key file has no key line"));
        key_line = std::string(lines[1]);
    } else {
        // A bare key line lands here: it may decode as base64, but the result doesn't start with
        // the untrusted comment, so `file_text` returns nothing.
        key_line = std::string(text);
    }
    auto raw = base64_decode(key_line);
    // The layout is 2 bytes of algorithm, 8 of key id and 32 of key, 42 in total. The exact length
    // is what keeps the copies below within bounds.
    if (!raw || raw->size() != 42) return Err(key_invalid("the key line is not 42 bytes of base64"));
    if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return Err(key_invalid("not an Ed25519 key"));
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Result<MinisignSignature, UpdateError> parse_minisign_signature(std::string_view text) {
    auto file = file_text(text);
    if (!file) return Err(sig_malformed("not a minisign signature file"));
    auto lines = lines_of(*file);
    // Lines after the fourth are ignored.
    if (lines.size() < 4) return Err(sig_malformed("expected four lines"));
    auto sig = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
    if (!sig || sig->size() != 74) return Err(sig_malformed("the signature line is not 74 bytes of base64"));
    MinisignSignature out;
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
        out.prehashed = false;
    } else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
        out.prehashed = true;
    } else {
        return Err(sig_malformed("unknown signature algorithm"));
    }
    std::memcpy(out.key_id.data(), sig->data() + 2, 8);
    std::memcpy(out.signature.data(), sig->data() + 10, 64);
    if (lines[2].substr(0, kTrusted.size()) != kTrusted) return Err(sig_malformed("no trusted comment"));
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) return Err(sig_malformed("the global signature is not 64 bytes of base64"));
    std::memcpy(out.global_signature.data(), global->data(), 64);
    return out;
}

Status<UpdateError> verify_minisign(std::span<const unsigned char> message, const MinisignSignature& signature,
                                    const MinisignPublicKey& key) {
    if (!sodium_ready()) return Err(UpdateError{UpdateErrorKind::SignatureInvalid, {}});
    // Compared first, so that a package signed with another key is reported as a mismatch, naming
    // the signature's key id, and not as a bad signature.
    if (signature.key_id != key.key_id) {
        return Err(UpdateError{UpdateErrorKind::KeyMismatch, "key id " + key_id_text(signature.key_id)});
    }
    int verdict;
    if (signature.prehashed) {
        // The maximum size is 64 bytes, the BLAKE2b-512 length that the prehashed form signs. A
        // shorter hash would be a different message and never verify.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, message.data(), message.size(), nullptr, 0);
        verdict = crypto_sign_verify_detached(signature.signature.data(), hash, sizeof hash, key.key.data());
    } else {
        verdict =
            crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data());
    }
    if (verdict != 0) return Err(UpdateError{UpdateErrorKind::SignatureInvalid, {}});

    // The second signed message is the 64 raw signature bytes followed directly by the comment
    // text, without its prefix or a line end. A 40-character comment makes 104 bytes.
    std::vector<unsigned char> global_message(signature.signature.begin(), signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                    key.key.data()) != 0) {
        return Err(UpdateError{UpdateErrorKind::CommentInvalid, {}});
    }
    return ok_unit;
}

Status<UpdateError> verify_minisign_text(std::span<const unsigned char> message, std::string_view signature_text,
                                         std::string_view public_key_text) {
    // The key is read first, so when both texts are bad the caller gets the key's error.
    auto key = parse_minisign_public_key(public_key_text);
    if (!key) return Err(key.error());
    auto signature = parse_minisign_signature(signature_text);
    if (!signature) return Err(signature.error());
    return verify_minisign(message, *signature, *key);
}

}  // namespace brisvale::updater
