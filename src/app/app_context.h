#pragma once
#include "lib/app_config.h"

namespace brisvale {

// The compiled-in application context with the embedded assets. Runs on the context thread.
AppContext build_app_context();

}  // namespace brisvale
