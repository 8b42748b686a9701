#include "app/run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/app_context.h"
#include "app/command_table.h"
#include "app/context_thread.h"
#include "app/fatal.h"
#include "app/open_file_limit.h"
#include "lib/bridge/dispatch.h"
#include "lib/log/log.h"
#include "lib/os_error.h"
#include "platform/application.h"
#include "platform/dialog_facility.h"
#include "platform/glib_log_writer.h"
#include "platform/inherited_children.h"
#include "platform/opener_facility.h"
#include "platform/process_facility.h"
#include "platform/updater/updater_facility.h"

namespace brisvale {

[[noreturn]] void run() {
    log::init_logging();
    // GTK, WebKit and GLib log through GLib: their records go through the same filter into the
    // same file.
    platform::connect_glib_logging();
    // Before any thread or helper starts, so that all of them share the raised limit.
    if (auto limit = raise_open_file_limit(); !limit) {
        log::warn(log::kLibTarget, "could not raise the limit of open files",
                  {log::display("error", os_error_text(limit.error()))});
    } else if (limit->now != limit->before) {
        log::info(log::kLibTarget, "raised the limit of open files",
                  {log::number("from", limit->before), log::number("to", limit->now)});
    }
    // Before the web engine starts its helpers: a child that exists now was left by the program
    // a relaunch replaced, and is reaped when it ends.
    platform::reap_inherited_children();

    platform::ApplicationBuilder builder;
    builder.facility(platform::register_dialog_facility)
        .facility(platform::register_opener_facility)
        .facility(platform::register_updater_facility)
        .facility(platform::register_process_facility);
    builder.commands(
        [](const std::string& name, CommandPayload payload, ReplyFn reply, std::shared_ptr<AppHandle> app) {
            return dispatch_command(command_table(), name, std::move(payload), std::move(reply), std::move(app));
        });

    AppContext context = build_context_on_own_thread(build_app_context);

    const auto args = platform::process_arguments();
    platform::HostOptions options;
    options.automation = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();

    auto app = builder.build(std::move(context), options);
    if (!app) fatal_exit("error while running the application: " + app.error());
    const int status = app.value()->run();

    std::fflush(nullptr);
    // Unfinished command tasks are abandoned where they stand, as when the window closes.
    _exit(status);
}

}  // namespace brisvale
