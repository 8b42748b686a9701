/*
 * Each function returns a reference to its own static flag, shared by all callers.
 */
#include "lib/cancel_flags.h"

namespace brisvale {

std::atomic<bool>& client_install_cancel_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<bool>& patcher_cancel_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace brisvale
