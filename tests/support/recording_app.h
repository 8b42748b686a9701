#pragma once
// Stand-ins for the running application a command is given: one that sends its events nowhere,
// and one that records them in the order they came, from any thread, and lets a test wait for one.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bridge/app_handle.h"
#include "lib/json.h"

namespace brisvale::test {

// For commands whose events a test does not look at.
class SilentApp final : public AppHandle {
public:
    void emit(std::string_view, const Json&) override {}
};

struct RecordedEvent {
    std::string name;
    Json payload;
};

class RecordingApp : public AppHandle {
public:
    // Records the event, then runs `on_event` (if set) on the emitting thread; whatever that
    // throws reaches the emitter, as a failed delivery of the host would.
    void emit(std::string_view event, const Json& payload) override;

    // Every event so far, in the order emitted.
    std::vector<RecordedEvent> events() const;
    // The payloads of the events named `name`, in the order emitted.
    std::vector<Json> payloads(std::string_view name) const;
    std::size_t count() const;
    // The n-th event (counting from 0) once it has been emitted, or nothing when it has not been
    // within `limit` (which only keeps a broken test from hanging).
    std::optional<RecordedEvent> wait_for(std::size_t n,
                                          std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // Set before the first event is emitted; it is not guarded.
    std::function<void(std::string_view event, const Json& payload)> on_event;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedEvent> events_;
};

}  // namespace brisvale::test
