#include "commands/realmlist/realmlist_parse.h"

#include <vector>

#include "commands/realmlist/white_space.h"
#include "lib/text/ascii.h"

namespace brisvale::realmlist {
namespace {

// Lines split at line feeds, a carriage return before the feed belonging to the ending; a text
// ending in a line feed has no empty line after it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

}  // namespace

std::optional<std::string> parse_realmlist_server(std::string_view text) {
    for (std::string_view raw : split_lines(text)) {
        std::string_view line = trim_white_space(raw);
        if (line.empty() || line.front() == '#') continue;
        auto words = split_white_space(line);
        if (!ascii_iequal(words[0], "set")) continue;
        if (words.size() < 2) return std::nullopt;
        if (!ascii_iequal(words[1], "realmlist")) continue;
        if (words.size() < 3) return std::nullopt;
        return std::string(words[2]);
    }
    return std::nullopt;
}

}  // namespace brisvale::realmlist
