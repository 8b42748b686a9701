#pragma once
// How a request for the page's own address finds its asset: the path is percent-decoded, then
// looked up as itself, with ".html", with "/index.html", and finally as the page "/index.html", so
// that every route of the client-side router answers with the page.
#include <string>
#include <string_view>

#include "lib/assets/asset_table.h"

namespace brisvale::assets {

// Decodes %XX escapes (either letter case). A '%' not followed by two hexadecimal digits stays as
// it is; '+' is not a space in a path.
std::string percent_decode(std::string_view text);

// The entry that answers a request path (percent-encoded, possibly with a query), or nullptr when
// not even the page is in the table.
const AssetEntry* resolve_request(const AssetTable& table, std::string_view request_path);

}  // namespace brisvale::assets
