#pragma once
#include <atomic>

namespace brisvale {

// Process-wide cancel flags: set by the cancel commands, cleared when an operation of their kind
// starts, polled by that operation's loops.
std::atomic<bool>& client_install_cancel_flag();
std::atomic<bool>& patcher_cancel_flag();

}  // namespace brisvale
