#pragma once
// The shared progress record of one patch run and the ticker that samples it every 100 ms and
// sends `patcher:progress`. Download workers and the run driver only change the record; the
// ticker is the only sender of the event.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib/bridge/app_handle.h"
#include "lib/json.h"

namespace brisvale::patcher {

inline constexpr const char* kPatchProgressEvent = "patcher:progress";

// One record per run, shared (through a shared_ptr) by the driver, the ticker and every download.
struct PatchProgressState {
    explicit PatchProgressState(std::uint64_t total) : overall_bytes_total(total) {}

    std::atomic<std::uint64_t> overall_bytes_done{0};
    const std::uint64_t overall_bytes_total;
    std::atomic<std::uint64_t> file_bytes_done{0};
    std::atomic<std::uint64_t> file_bytes_total{0};

    void set_current_file(std::string path);
    void set_phase(std::string phase);  // set_patch_phase
    std::string phase() const;

    // Adds to both byte counters (a received piece, or bytes credited from a partial file).
    void add_bytes(std::uint64_t n);
    // Takes back bytes this download counted; never goes below zero.
    void take_back(std::uint64_t n);

private:
    friend struct PatchProgress progress_snapshot(const PatchProgressState&, std::uint64_t);
    mutable std::mutex current_file_lock_;
    std::string current_file_;
    mutable std::mutex phase_lock_;
    std::string phase_ = "preparing";
};

struct PatchProgress {
    std::string current_file;
    std::uint64_t file_bytes_done = 0;
    std::uint64_t file_bytes_total = 0;
    std::uint64_t overall_bytes_done = 0;
    std::uint64_t overall_bytes_total = 0;
    std::uint64_t bytes_per_sec = 0;
    std::string status;

    Json to_json() const;  // keys in the event's order
};

// Holds the current_file lock, then the phase lock: the only code that takes both.
PatchProgress progress_snapshot(const PatchProgressState& state, std::uint64_t bytes_per_sec);

// Subtracts without going below zero.
void saturating_sub(std::atomic<std::uint64_t>& counter, std::uint64_t n);

// Bytes per second for one tick: growth of the overall counter (0 when it went down) over the
// elapsed time, at least one millisecond.
std::uint64_t tick_speed(std::chrono::nanoseconds elapsed, std::uint64_t previous_done, std::uint64_t done);

using ProgressEmitter = std::function<void(const PatchProgress&)>;

// emit_patch_progress: sends one event to every webview; delivery failures are dropped.
ProgressEmitter app_progress_emitter(AppHandle& app);

// The ticker: its own thread, a tick every 100 ms (measured from the end of the previous one),
// and on stop one final event with speed 0 carrying whatever phase the driver set last.
class ProgressTicker {
public:
    ProgressTicker(std::shared_ptr<PatchProgressState> state, ProgressEmitter emitter,
                   std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

    // Gives the stop signal and waits until the final event has been sent.
    void stop_and_join();

private:
    void run();

    std::shared_ptr<PatchProgressState> state_;
    ProgressEmitter emitter_;
    std::chrono::milliseconds interval_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;  // a pending signal: kept when nobody waits for it
    std::thread thread_;
};

}  // namespace brisvale::patcher
