#pragma once
// What the launcher knows about itself, compiled in: identity, the one window, the self-updater's
// feed and key, the opener's permitted schemes and the embedded user interface. Built once at
// start-up and read-only afterwards.
#include <span>
#include <string>
#include <vector>

#include "lib/assets/asset_table.h"
#include "lib/build_info.h"

namespace brisvale {

inline constexpr std::string_view kProductName = "Brisvale-WoW";
inline constexpr std::string_view kAppIdentifier = "com.brisvale.launcher";

struct PackageInfo {
    std::string name;
    std::string version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct WindowConfig {
    std::string label;
    std::string page;  // an asset of the embedded set
    std::string title;
    double width;
    double height;
    double min_width;
    double min_height;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    // base64 of the two-line minisign public-key file
    std::string pubkey;
    std::string install_mode;
};

struct AppContext {
    std::string identifier;
    PackageInfo package;
    WindowConfig window;
    UpdaterConfig updater;
    // The only address schemes the page may open in the system handler.
    std::vector<std::string> opener_schemes;
    const assets::AssetTable* assets = nullptr;
    std::span<const unsigned char> window_icon_rgba;  // 32 x 32 RGBA
};

}  // namespace brisvale
