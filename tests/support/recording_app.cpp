/*
 * Appends each event to one vector under a mutex and wakes the waiting readers; readers get
 * copies, so nobody keeps a reference into a vector that may still grow.
 */
#include "support/recording_app.h"

namespace brisvale::test {

void RecordingApp::emit(std::string_view event, const Json& payload) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(RecordedEvent{std::string(event), payload});
    }
    changed_.notify_all();
    // Runs with the mutex released, so the callback may call events() or count() without a
    // deadlock.
    if (on_event) on_event(event, payload);
}

std::vector<RecordedEvent> RecordingApp::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Json> RecordingApp::payloads(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const auto& e : events_) {
        if (e.name == name) out.push_back(e.payload);
    }
    return out;
}

std::size_t RecordingApp::count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

std::optional<RecordedEvent> RecordingApp::wait_for(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The size is tested before sleeping, so an event already recorded is answered at once; n = 2
    // needs three events.
    if (!changed_.wait_for(lock, limit, [&] { return events_.size() > n; })) return std::nullopt;
    return events_[n];
}

}  // namespace brisvale::test
