#pragma once
#include <string_view>

namespace brisvale::assets {

// The content type an asset is served with, by its file extension (any letter case);
// "application/octet-stream" when the extension is unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace brisvale::assets
