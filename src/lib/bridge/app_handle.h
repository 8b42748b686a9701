#pragma once
#include <string_view>

#include "lib/json.h"

namespace brisvale {

// What a command handler gets of the running application: the way to send events to every
// webview. Delivery failures are ignored by the sender; `emit` may be called from any thread.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace brisvale
