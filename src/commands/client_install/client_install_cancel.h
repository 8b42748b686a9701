#pragma once
#include "lib/bridge/command_spec.h"
#include "lib/cancel_flag.h"

namespace brisvale {

// The process-wide cancel flag of base-client installs: set by client_install_cancel, cleared
// when an install starts, polled by its download and its extraction.
CancelFlag& client_install_cancel_flag();

namespace client_install {

// client_install_cancel (immediate, window thread): reads no argument, sets
// client_install_cancel_flag() and answers null; never fails. An install in progress then ends
// with "operation cancelled by user".
CommandReply client_install_cancel_command(const CommandArgs& args, AppHandle& app);

}  // namespace client_install
}  // namespace brisvale
