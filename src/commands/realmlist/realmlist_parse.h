#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brisvale::realmlist {

// The server that the text of one realmlist.wtf names: the third word of the first line whose
// first word is "set" (any ASCII case). The search stops at that line when its second word is
// missing, or is "realmlist" with no third word; lines starting with '#' are comments.
std::optional<std::string> parse_realmlist_server(std::string_view text);

}  // namespace brisvale::realmlist
