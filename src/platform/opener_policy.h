#pragma once
// Which addresses the page may open in the system handler: only those whose scheme is in the
// permitted list (http, https, mailto, tel). Paths and every other scheme (file:, javascript:,
// custom handlers) are refused, so the page cannot make the desktop run or reveal local things.
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace brisvale::platform {

// The address's scheme in lower case, or empty when it has none (a path, "//host", garbage).
std::string url_scheme(std::string_view url);

// Ok when the page may open `url` (a permitted scheme, no blank or control character); else the
// text the page's Promise rejects with.
Status<std::string> check_openable_url(std::string_view url, std::span<const std::string> permitted_schemes);

}  // namespace brisvale::platform
