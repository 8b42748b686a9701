#pragma once
#include "lib/bridge/command_spec.h"
#include "lib/cancel_flag.h"

namespace brisvale {

// The process-wide cancel flag of patch runs: set by patcher_cancel, cleared when a run starts,
// polled by the run's manifest fetch and its downloads, and watched by a check's manifest fetch
// for a cancel given since the check started.
CancelFlag& patcher_cancel_flag();

namespace patcher {

// patcher_cancel (immediate, window thread): reads no argument, sets patcher_cancel_flag() and
// answers null; never fails. A run in progress, or a check whose manifest is still out, then
// ends with "operation cancelled by user".
CommandReply patcher_cancel_command(const CommandArgs& args, AppHandle& app);

}  // namespace patcher
}  // namespace brisvale
