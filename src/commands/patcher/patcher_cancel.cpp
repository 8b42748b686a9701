/*
 * Holds the one cancel flag of the process, built on first use and shared by every caller.
 */
#include "commands/patcher/patcher_cancel.h"

namespace brisvale {

CancelFlag& patcher_cancel_flag() {
    static CancelFlag flag;
    return flag;
}

namespace patcher {

CommandReply patcher_cancel_command(const CommandArgs&, AppHandle&) { return patcher_cancel_flag().cancel_command(); }

}  // namespace patcher
}  // namespace brisvale
