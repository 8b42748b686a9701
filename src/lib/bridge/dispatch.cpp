#include "lib/bridge/dispatch.h"

#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "lib/os_error.h"

namespace brisvale {
namespace {

CommandReply run_handler(const CommandSpec& spec, const CommandArgs& args, AppHandle& app) {
    // Handlers report failures as values; this only keeps an unexpected exception (a failed
    // allocation, a library bug) from taking the whole process down with the call unanswered.
    try {
        return spec.handler(args, app);
    } catch (const std::exception& e) {
        return Err(std::string("internal error: ") + e.what());
    }
}

}  // namespace

bool dispatch_command(std::span<const CommandSpec> table, const std::string& name, CommandPayload payload,
                      ReplyFn reply, std::shared_ptr<AppHandle> app) {
    const CommandSpec* spec = nullptr;
    for (const auto& candidate : table) {
        if (candidate.name == name) {
            spec = &candidate;
            break;
        }
    }
    if (!spec) return false;

    if (spec->mode == RunMode::Immediate) {
        CommandArgs args(name, std::move(payload));
        reply(run_handler(*spec, args, *app));
        return true;
    }

    // Nobody awaits or cancels a task; it runs until its handler ends. The call is held outside
    // the thread's closure so that it can still be answered when no thread can be started.
    struct Call {
        std::string name;
        CommandPayload payload;
        ReplyFn reply;
        std::shared_ptr<AppHandle> app;
    };
    auto call = std::make_shared<Call>(Call{name, std::move(payload), std::move(reply), std::move(app)});
    try {
        std::thread([spec, call] {
            CommandArgs args(call->name, std::move(call->payload));
            call->reply(run_handler(*spec, args, *call->app));
        }).detach();
    } catch (const std::system_error& e) {
        call->reply(Err(fmt::format("couldn't start command {}: {}", name, os_error_text(e.code()))));
    }
    return true;
}

}  // namespace brisvale
