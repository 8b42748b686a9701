#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "lib/bridge/app_handle.h"
#include "lib/bridge/command_args.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale {

// A handler's answer: the JSON result, or the text the call fails with (an argument-error text
// or the message of the handler's own error kind).
using CommandReply = Result<Json, std::string>;

// Immediate commands answer on the thread that delivered the call (the window thread); task
// commands run on a thread of their own and answer when their handler ends.
enum class RunMode { Immediate, Task };

using CommandHandler = CommandReply (*)(const CommandArgs& args, AppHandle& app);

struct CommandSpec {
    std::string_view name;
    RunMode mode;
    CommandHandler handler;
};

}  // namespace brisvale
