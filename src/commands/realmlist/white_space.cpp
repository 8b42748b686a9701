/*
 * Trims, splits and searches UTF-8 text by code point, with decode_at as the shared step that
 * turns bytes into a character and its length. The returned views point into the caller's text, so
 * that text must outlive them. Malformed bytes are stepped over one at a time and never stop a
 * scan.
 */
#include "commands/realmlist/white_space.h"

namespace brisvale::realmlist {
namespace {

// The code point at `i` and its length in bytes. A byte that starts no valid sequence counts as
// one byte that is not white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return {c, 1};
    // The bytes C2 A0 give (0x02 << 6) | 0x20 = 0xA0, the no-break space, with length 2.
    if ((c & 0xE0) == 0xC0 && cont(i + 1)) return {((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu), 2};
    if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        return {((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu), 3};
    }
    if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        return {((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu), 4};
    }
    // U+FFFD is neither white space nor a control character, so a malformed byte stays part of a
    // word; the length of 1 keeps the callers' loops moving.
    return {0xFFFD, 1};
}

// Length of the white space that ends at `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
    // Needs end to be above 0, since the loop steps back before it tests. For E3 80 80 with end 3,
    // start goes to 0 and the result is U+3000 with length 3.
    std::size_t start = end;
    // Step back over continuation bytes to the start of the last code point.
    do {
        --start;
    } while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4);
    auto [c, len] = decode_at(s, start);
    // The decoded character must finish exactly at end; in "a" followed by a stray 0x80 it covers
    // just the "a", so the answer is 0.
    return (start + len == end && is_white_space(c)) ? len : 0;
}

}  // namespace

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, len] = decode_at(text, begin);
        if (!is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    // Stopping at begin matters for text that is all white space: begin already equals the size,
    // and the result is an empty view.
    while (end > begin) {
        std::size_t len = white_space_before(text, end);
        if (len == 0) break;
        end -= len;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0, word_start = std::string_view::npos;
    while (i < text.size()) {
        auto [c, len] = decode_at(text, i);
        if (is_white_space(c)) {
            // A word is stored at the first blank after it; further blanks find no open word, so a
            // run adds nothing.
            if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, i - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = i;
        }
        i += len;
    }
    // Text that ends inside a word has no blank to close it, so the last word is added here.
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

std::optional<char32_t> first_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto [c, len] = decode_at(text, i);
        // Testing code points, not bytes, matters: C3 83 is U+00C3 and passes, although its second
        // byte lies between 0x7F and 0x9F.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return c;
        i += len;
    }
    return std::nullopt;
}

}  // namespace brisvale::realmlist
