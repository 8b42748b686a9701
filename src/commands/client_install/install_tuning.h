#pragma once
#include <chrono>

namespace brisvale::client_install {

// Time limits of a base-client install. The command uses the defaults; tests shorten them.
struct InstallTuning {
    std::chrono::milliseconds connect_timeout{30000};
    // A reply that sends nothing for this long is given up like a cut body and retried, so one
    // silent mirror cannot hold the install for ever.
    std::chrono::milliseconds stall_timeout{30000};
    std::chrono::milliseconds retry_wait{2000};
    unsigned max_retries = 5;
};

}  // namespace brisvale::client_install
