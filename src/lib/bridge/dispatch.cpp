#include "lib/bridge/dispatch.h"

#include <exception>
#include <thread>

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

    // Nobody awaits or cancels a task; it runs until its handler ends.
    std::thread([spec, name, payload = std::move(payload), reply = std::move(reply), app = std::move(app)]() mutable {
        CommandArgs args(name, std::move(payload));
        reply(run_handler(*spec, args, *app));
    }).detach();
    return true;
}

}  // namespace brisvale
