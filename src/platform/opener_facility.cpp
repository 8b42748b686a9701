/*
 * Hands an address from the page to the desktop's default handler once it passes the scheme policy
 * and GLib's own parser. Each call gets one reply, an error text or null. Null means the launch
 * was requested, not that it worked: the outcome arrives later on the main loop, when the page
 * already has its answer, so a failure goes only to the log.
 */
#include "platform/opener_facility.h"

#include <gio/gio.h>

#include "lib/log/log.h"
#include "lib/text/echo_cut.h"
#include "platform/facility_registry.h"
#include "platform/opener_policy.h"
#include "platform/test_hooks.h"

namespace brisvale::platform {

void open_in_system_handler(const std::string& url, const FacilityContext& ctx) {
    if (ctx.test_hooks) {
        ctx.test_hooks->record_opened_url(url);
        return;
    }
    // Asynchronous, so a slow handler lookup never holds the window.
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                log::warn(log::kLibTarget, "could not open address in the system handler",
                          {log::display("error", error ? error->message : "unknown")});
                g_clear_error(&error);
            }
        },
        nullptr);
}

void register_opener_facility(FacilityRegistry& registry) {
    registry.add("opener.openUrl", [](const Json& args, FacilityReply reply, const FacilityContext& ctx) {
        auto it = args.find("url");
        if (it == args.end() || !it->is_string()) return reply(Err(std::string("openUrl needs the address as text")));
        const auto url = it->get<std::string>();
        auto allowed = check_openable_url(url, ctx.context.opener_schemes);
        if (!allowed) return reply(Err(allowed.error()));
        // The policy check reads the scheme and looks for blanks and control characters; a
        // malformed rest, such as the broken escape "%zz", is caught here.
        if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
            return reply(Err("Not allowed to open url " + cut_for_echo(url) + ": not a valid address"));
        }
        open_in_system_handler(url, ctx);
        reply(Json(nullptr));
    });
}

}  // namespace brisvale::platform
