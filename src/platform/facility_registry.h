#pragma once
// Facility calls: what the page-side interface offers besides `invoke` and `listen` (file
// dialogs, the opener, the process, the application queries, the updater), by name, e.g.
// "dialog.open". Start-up registers each facility's handlers before the window exists; the page
// bridge looks a call's name up here.
//
// Contract for a handler:
//  - It is called on the GTK main thread with the call's arguments (a JSON object; {} when the
//    page passed none) and a FacilityContext.
//  - It answers exactly once through `reply`, at once or later and from any thread: a JSON value
//    resolves the page's Promise with it, an error text rejects it with that plain string.
//  - It may send page events through `ctx.app` (AppHandle::emit, any thread).
//  - It never blocks the main thread on the network or on large files: such work runs on a thread
//    of its own, which then calls `reply`.
//
// The updater's calls, which the page-side `updater.check()` and its handle use:
//  - "updater.check", args {} -> null when the feed offers nothing newer, else
//    {"version": text, "body": text or null, "date": text or null, "id": any JSON value (optional)}.
//  - "updater.downloadAndInstall", args {"id": the id of the check's answer, or null} -> null once
//    installed, or an error text. While it runs it emits the event kUpdaterProgressEvent with the
//    payloads {"event": "Started", "data": {"contentLength": n}}, {"event": "Progress",
//    "data": {"chunkLength": n}} and {"event": "Finished"}; the page hands each to the callback of
//    downloadAndInstall(onEvent).
// The updater's feed and public key are in ctx.context.updater.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lib/app_config.h"
#include "lib/bridge/app_handle.h"
#include "lib/json.h"
#include "lib/result.h"

typedef struct _GtkWindow GtkWindow;

namespace brisvale::platform {

inline constexpr std::string_view kUpdaterProgressEvent = "brisvale://updater-progress";

class TestHooks;

struct FacilityContext {
    const AppContext& context;
    std::shared_ptr<AppHandle> app;
    GtkWindow* window;      // the main window; parent of dialogs
    TestHooks* test_hooks;  // only under --automation, else nullptr
};

using FacilityReply = std::function<void(Result<Json, std::string>)>;
using FacilityHandler = std::function<void(const Json& args, FacilityReply reply, const FacilityContext& ctx)>;

class FacilityRegistry {
public:
    // A later registration under the same name replaces the earlier one.
    void add(std::string name, FacilityHandler handler) { handlers_[std::move(name)] = std::move(handler); }

    const FacilityHandler* find(std::string_view name) const {
        auto it = handlers_.find(std::string(name));
        return it == handlers_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, FacilityHandler> handlers_;
};

}  // namespace brisvale::platform
