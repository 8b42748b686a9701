#pragma once
// The `client:progress` event of a base-client install and the pacing of its events.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/bridge/app_handle.h"

namespace brisvale::client_install {

inline constexpr const char* kClientProgressEvent = "client:progress";

struct ClientProgress {
    std::string phase;  // "downloading", "extracting" or "done"
    std::string current_file;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    std::uint64_t bytes_per_sec = 0;
};

// Sends the event to every webview; a failure to deliver it (also one thrown by the host) is
// ignored.
void emit_client_progress(AppHandle& app, const ClientProgress& progress);

inline constexpr std::chrono::milliseconds kProgressInterval{100};

// At most one event per interval (100 ms) per phase; the first report is due at once. Gives the
// speed since the previous event when one is due.
class ProgressPacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProgressPacer(std::uint64_t bytes_now = 0, std::chrono::milliseconds interval = kProgressInterval);
    // Starts counting again from `bytes_now` (the download restarted from zero).
    void rebase(std::uint64_t bytes_now) { bytes_at_last_ = bytes_now; }
    std::optional<std::uint64_t> due(std::uint64_t bytes_now);

private:
    std::chrono::milliseconds interval_;
    Clock::time_point last_;
    std::uint64_t bytes_at_last_;
};

}  // namespace brisvale::client_install
