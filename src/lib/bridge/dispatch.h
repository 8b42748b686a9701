#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "lib/bridge/command_spec.h"

namespace brisvale {

// Answers a call exactly once. The host passes one that carries the answer back to the page on
// the window thread, whichever thread calls it.
using ReplyFn = std::function<void(CommandReply)>;

// Routes one call. Returns false, answering nothing, when `name` matches no command byte for byte;
// the host then fails the call with "Command {name} not found". Immediate commands are answered
// before this returns; task commands are started on a thread of their own and answered later.
bool dispatch_command(std::span<const CommandSpec> table, const std::string& name, CommandPayload payload,
                      ReplyFn reply, std::shared_ptr<AppHandle> app);

}  // namespace brisvale
