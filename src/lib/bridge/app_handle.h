#pragma once
#include <memory>
#include <string_view>

#include "lib/json.h"

namespace brisvale {

// What a command handler gets of the running application: the way to send events to every
// webview. Delivery failures are ignored by the sender; `emit` may be called from any thread.
// The host owns it through a shared_ptr, so that work which outlives its command (the thread
// that waits for a started game) can keep its own copy.
class AppHandle : public std::enable_shared_from_this<AppHandle> {
public:
    virtual ~AppHandle() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace brisvale
