#include "commands/patcher/patcher_cancel.h"

namespace brisvale {

std::atomic<bool>& patcher_cancel_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

namespace patcher {

CommandReply patcher_cancel_command(const CommandArgs&, AppHandle&) {
    patcher_cancel_flag().store(true);
    return Json(nullptr);
}

}  // namespace patcher
}  // namespace brisvale
