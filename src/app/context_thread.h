#pragma once
#include "lib/app_config.h"

namespace brisvale {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
// Ends the process (status 101) when the thread cannot be started or joined, or when building
// the context failed inside it.
AppContext build_context_on_own_thread(AppContext (*build)());

}  // namespace brisvale
