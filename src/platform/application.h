#pragma once
// Our small application layer over GTK and WebKitGTK: facilities and the command router are
// registered on a builder, the builder and the application context make the application, and
// running it opens the window "main" on the embedded page and runs the GTK main loop until the
// window closes. No GTK or WebKit type appears here.
#include <functional>
#include <memory>
#include <string>

#include "lib/app_config.h"
#include "lib/bridge/dispatch.h"
#include "lib/result.h"
#include "platform/facility_registry.h"

namespace brisvale::platform {

// Routes one command call; false when the name is not a command (the call is then answered with
// "Command {name} not found").
using CommandRouter =
    std::function<bool(const std::string& name, CommandPayload payload, ReplyFn reply, std::shared_ptr<AppHandle> app)>;

struct HostOptions {
    // Set by --automation (what WebKitWebDriver passes): the driver may control the main view,
    // and the test hooks exist.
    bool automation = false;
};

class Application {
public:
    virtual ~Application() = default;
    // Opens the window and runs the main loop; returns the loop's exit status once the window
    // has closed.
    virtual int run() = 0;
};

class ApplicationBuilder {
public:
    // Lets a facility add its handlers (dialog, opener, updater, process, in that order).
    ApplicationBuilder& facility(void (*register_facility)(FacilityRegistry&)) {
        register_facility(registry_);
        return *this;
    }
    ApplicationBuilder& commands(CommandRouter router) {
        router_ = std::move(router);
        return *this;
    }
    // Initialises GTK and creates the window, the web context and the view. The error text says
    // why it could not (no display, for instance).
    Result<std::unique_ptr<Application>, std::string> build(AppContext context, HostOptions options);

private:
    FacilityRegistry registry_;
    CommandRouter router_;
};

}  // namespace brisvale::platform
