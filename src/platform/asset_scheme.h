#pragma once
// Serves the embedded user interface to the webview over the app's own scheme
// (brisvale://localhost/...), from memory, with the fallbacks that let every client-side route
// answer with the page, and with a Content-Security-Policy that admits only the app's own
// scripts and styles.
#include <string_view>

#include <webkit2/webkit2.h>

#include "lib/assets/asset_table.h"

namespace brisvale::platform {

inline constexpr std::string_view kAppScheme = "brisvale";
inline constexpr std::string_view kAppOrigin = "brisvale://localhost";
// The page may load pictures from anywhere, but scripts, styles, frames and connections only from
// its own origin.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src * data: blob:; font-src 'self' data:; "
    "connect-src 'self'; frame-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'";

// True when `uri` is an address of the app's own origin.
bool is_app_uri(std::string_view uri);

// Registers the scheme on `context` (as secure) to serve `table`, which must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const assets::AssetTable& table);

}  // namespace brisvale::platform
