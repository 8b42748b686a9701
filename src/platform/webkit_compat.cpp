/*
 * Picks the WebKitGTK call at compile time, so callers see one signature whichever version is
 * built against.
 */
#include "platform/webkit_compat.h"

#include <string>

namespace brisvale::platform::compat {

void evaluate_script(WebKitWebView* view, std::string_view script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    // This call takes a length, so the view need not end in a null byte.
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
#else
    // The older call expects a terminated string, which a string_view does not promise.
    std::string copy(script);
    webkit_web_view_run_javascript(view, copy.c_str(), nullptr, nullptr, nullptr);
#endif
}

WebKitWebContext* new_persistent_context(const char* data_dir, const char* cache_dir) {
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds its own reference to the manager, so ours is dropped; the caller owns the
    // returned context.
    g_object_unref(manager);
    return context;
}

}  // namespace brisvale::platform::compat
