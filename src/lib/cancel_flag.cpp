/*
 * Cancels through store(), so asked_since() also notices the request, even when the flag was
 * already set.
 */
#include "lib/cancel_flag.h"

namespace brisvale {

CommandReply CancelFlag::cancel_command() {
    store(true);
    return Json(nullptr);
}

}  // namespace brisvale
