#include "commands/client_install/client_install_cancel.h"

namespace brisvale {

std::atomic<bool>& client_install_cancel_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

namespace client_install {

CommandReply client_install_cancel_command(const CommandArgs&, AppHandle&) {
    client_install_cancel_flag().store(true);
    return Json(nullptr);
}

}  // namespace client_install
}  // namespace brisvale
