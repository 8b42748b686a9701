#pragma once
#include "lib/bridge/command_spec.h"
#include "lib/cancel_flag.h"

namespace brisvale {

// The process-wide cancel flag of patch runs: set by patcher_cancel, cleared when a run starts,
// polled by the run's loops and its downloads.
CancelFlag& patcher_cancel_flag();

namespace patcher {

// patcher_cancel (immediate, window thread): reads no argument, sets patcher_cancel_flag() and
// answers null; never fails. A run in progress then ends with "operation cancelled by user".
CommandReply patcher_cancel_command(const CommandArgs& args, AppHandle& app);

}  // namespace patcher
}  // namespace brisvale
