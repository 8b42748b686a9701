/*
 * Picks a content type by comparing the lower-cased text after the file name's last dot with a
 * fixed list. The returned views point at string literals, so they stay valid for the whole run.
 */
#include "lib/assets/content_type.h"

#include <array>
#include <string>
#include <utility>

#include "lib/text/ascii.h"

namespace brisvale::assets {

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
        {"html", "text/html"},    {"htm", "text/html"},         {"js", "text/javascript"},   {"mjs", "text/javascript"},
        {"css", "text/css"},      {"json", "application/json"}, {"map", "application/json"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},        {"webp", "image/webp"},
        {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},      {"woff", "font/woff"},       {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},      {"otf", "font/otf"},          {"txt", "text/plain"},
    }};
    // Only the last path segment is searched for a dot: "/v1.2/readme" has no extension, though
    // its folder name holds a dot.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    // "app.min.JS" yields "js"; a name ending in a dot yields an empty extension, which matches
    // nothing in the list.
    const std::string ext = ascii_lower(name.substr(dot + 1));
    for (const auto& [known, type] : kTypes) {
        if (known == ext) return type;
    }
    return "application/octet-stream";
}

}  // namespace brisvale::assets
