/*
 * Fills one AppContext from compile-time constants, the embedded page assets and the update key;
 * run() hands build_app_context to build_context_on_own_thread, which calls it.
 */
#include "app/app_context.h"

#include "lib/build_info.h"
#include "platform/updater/update_key.h"

namespace brisvale {

AppContext build_app_context() {
    AppContext c;
    c.identifier = std::string(kAppIdentifier);
    c.package = PackageInfo{std::string(kProductName), std::string(kAppVersion), "Brisvale", "Brisvale WoW Launcher",
                            "brisvale-launcher"};
    c.window = WindowConfig{"main", "index.html", std::string(kProductName), 1280.0, 800.0, 900.0, 600.0};
    c.updater = UpdaterConfig{
        {std::string(kWebSiteOrigin) + "/launcher-updates/latest.json"},
        std::string(updater::kUpdatePublicKey),
        "passive",
    };
    c.opener_schemes = {"http", "https", "mailto", "tel"};
    // The context keeps an address here, not a copy, so the embedded assets must outlive it.
    c.assets = &assets::embedded_assets();
    c.window_icon_rgba = assets::embedded_window_icon_rgba();
    return c;
}

}  // namespace brisvale
