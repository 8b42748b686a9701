/*
 * Keeps one flag for the whole process, built on the first call, which the cancel command sets
 * through the same accessor.
 */
#include "commands/client_install/client_install_cancel.h"

namespace brisvale {

CancelFlag& client_install_cancel_flag() {
    static CancelFlag flag;
    return flag;
}

namespace client_install {

CommandReply client_install_cancel_command(const CommandArgs&, AppHandle&) {
    return client_install_cancel_flag().cancel_command();
}

}  // namespace client_install
}  // namespace brisvale
