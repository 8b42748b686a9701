/*
 * Sorts a navigation by its address, target and cause into a verdict, and leaves acting on it to
 * the caller.
 */
#include "platform/navigation_policy.h"

#include "platform/asset_scheme.h"
#include "platform/opener_policy.h"

namespace brisvale::platform {

NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_initiated) {
    if (!new_window && (is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc")) {
        return NavigationVerdict::Allow;
    }
    const auto scheme = url_scheme(uri);
    // A script that sends the same window to an https page has neither flag set, so it ends in
    // Ignore.
    if ((scheme == "http" || scheme == "https") && (new_window || user_initiated)) {
        return NavigationVerdict::OpenExternally;
    }
    return NavigationVerdict::Ignore;
}

}  // namespace brisvale::platform
