/*
 * Turns progress into events and paces them. ProgressPacer remembers the time and byte count of
 * the last report it granted, and due() measures the next speed against both.
 */
#include "commands/client_install/client_progress.h"

#include <limits>

#include "lib/json.h"

namespace brisvale::client_install {
void emit_client_progress(AppHandle& app, const ClientProgress& progress) {
    Json payload;
    payload["phase"] = progress.phase;
    payload["currentFile"] = progress.current_file;
    payload["bytesDone"] = progress.bytes_done;
    payload["bytesTotal"] = progress.bytes_total;
    payload["bytesPerSec"] = progress.bytes_per_sec;
    try {
        app.emit(kClientProgressEvent, payload);
    } catch (...) {
        // Progress is informative only: a refused or failed delivery never ends the install.
    }
}

// Dating the last report one interval back makes the first due() pass at once.
ProgressPacer::ProgressPacer(std::uint64_t bytes_now, std::chrono::milliseconds interval)
    : interval_(interval), last_(Clock::now() - interval), bytes_at_last_(bytes_now) {}

std::optional<std::uint64_t> ProgressPacer::due(std::uint64_t bytes_now) {
    const auto now = Clock::now();
    // Nothing is updated here, so the bytes of a refused call count towards the next speed.
    if (now - last_ < interval_) return std::nullopt;
    double seconds = std::chrono::duration<double>(now - last_).count();
    // An interval of zero could otherwise divide by no elapsed time.
    if (seconds < 0.001) seconds = 0.001;
    // A count that went back gives 0 instead of an unsigned wrap.
    double speed = bytes_now >= bytes_at_last_ ? static_cast<double>(bytes_now - bytes_at_last_) / seconds : 0.0;
    std::uint64_t whole = 0;
    // Converting a double of 2^64 or more to this type is undefined, so it is capped first.
    if (speed >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
        whole = std::numeric_limits<std::uint64_t>::max();
    } else if (speed > 0) {
        whole = static_cast<std::uint64_t>(speed);
    }
    last_ = now;
    bytes_at_last_ = bytes_now;
    return whole;
}

}  // namespace brisvale::client_install
