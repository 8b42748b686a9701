/*
 * Maps a request path to a table entry by trying keys from the most exact to the most general,
 * each through find_asset. Decoding comes first, so the keys compared are decoded bytes.
 */
#include "lib/assets/asset_lookup.h"

namespace brisvale::assets {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. For
        // "%2F", hi 2 and lo 15 give 47, the byte for '/'.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

const AssetEntry* resolve_request(const AssetTable& table, std::string_view request_path) {
    // The query and fragment are cut before decoding, so an encoded "?" stays part of the name.
    auto end = request_path.find_first_of("?#");
    std::string path = percent_decode(request_path.substr(0, end));
    // Keys begin with "/", and path.back() below needs a non-empty string; an empty request
    // becomes "/" here.
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');

    if (const auto* e = find_asset(table, path)) return e;
    if (const auto* e = find_asset(table, path + ".html")) return e;
    // Both "/docs" and "/docs/" become "/docs/index.html", without a doubled slash.
    const std::string index = path.back() == '/' ? path + "index.html" : path + "/index.html";
    if (const auto* e = find_asset(table, index)) return e;
    return find_asset(table, "/index.html");
}

}  // namespace brisvale::assets
