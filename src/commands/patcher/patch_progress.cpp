/*
 * Keeps the byte counts, file name and phase of a patch run and turns them into periodic events.
 * Writers change the counters atomically and each of the two strings under its own mutex. The
 * ticker's thread copies them into a snapshot, works out the speed from the growth of the overall
 * counter and hands the result to the emitter. The event sent after the stop signal reads the
 * phase as it then stands, so a final phase must be set before stop_and_join.
 */
#include "commands/patcher/patch_progress.h"

#include <limits>

namespace brisvale::patcher {

void PatchProgressState::set_current_file(std::string path) {
    std::lock_guard lock(current_file_lock_);
    current_file_ = std::move(path);
}

void PatchProgressState::set_phase(std::string phase) {
    std::lock_guard lock(phase_lock_);
    phase_ = std::move(phase);
}

std::string PatchProgressState::phase() const {
    std::lock_guard lock(phase_lock_);
    return phase_;
}

void PatchProgressState::add_bytes(std::uint64_t n) {
    overall_bytes_done.fetch_add(n, std::memory_order_relaxed);
    file_bytes_done.fetch_add(n, std::memory_order_relaxed);
}

void PatchProgressState::take_back(std::uint64_t n) {
    saturating_sub(overall_bytes_done, n);
    saturating_sub(file_bytes_done, n);
}

// A plain fetch_sub could wrap round to a huge count. Here a failed exchange reloads current, so
// the difference is worked out again from the fresh value; taking 8 from 5 stores 0.
void saturating_sub(std::atomic<std::uint64_t>& counter, std::uint64_t n) {
    std::uint64_t current = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(current, current > n ? current - n : 0, std::memory_order_relaxed)) {
    }
}

Json PatchProgress::to_json() const {
    Json j = Json::object();
    j["currentFile"] = current_file;
    j["fileBytesDone"] = file_bytes_done;
    j["fileBytesTotal"] = file_bytes_total;
    j["overallBytesDone"] = overall_bytes_done;
    j["overallBytesTotal"] = overall_bytes_total;
    j["bytesPerSec"] = bytes_per_sec;
    j["status"] = status;
    return j;
}

PatchProgress progress_snapshot(const PatchProgressState& state, std::uint64_t bytes_per_sec) {
    PatchProgress p;
    std::lock_guard file_lock(state.current_file_lock_);
    p.current_file = state.current_file_;
    // The counters are read one after another without a common lock, so a snapshot may pair values
    // from slightly different moments.
    p.file_bytes_done = state.file_bytes_done.load(std::memory_order_relaxed);
    p.file_bytes_total = state.file_bytes_total.load(std::memory_order_relaxed);
    p.overall_bytes_done = state.overall_bytes_done.load(std::memory_order_relaxed);
    p.overall_bytes_total = state.overall_bytes_total;
    {
        std::lock_guard phase_lock(state.phase_lock_);
        p.status = state.phase_;
    }
    p.bytes_per_sec = bytes_per_sec;
    return p;
}

// Growth of 1,000,000 bytes in 100 ms gives 1,000,000 / 0.1 = 10,000,000 bytes a second. A counter
// that went down after take_back gives 0.
std::uint64_t tick_speed(std::chrono::nanoseconds elapsed, std::uint64_t previous_done, std::uint64_t done) {
    double seconds = elapsed.count() > 0 ? double(elapsed.count()) / 1e9 : 0.0;
    std::uint64_t delta = done > previous_done ? done - previous_done : 0;
    double speed = double(delta) / (seconds > 0.001 ? seconds : 0.001);
    // As a double this limit rounds up to 2^64, and converting a value that large to the integer
    // type is undefined, hence the test with >= before the cast.
    constexpr double kMax = double(std::numeric_limits<std::uint64_t>::max());
    if (speed >= kMax) return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(speed);
}

ProgressEmitter app_progress_emitter(AppHandle& app) {
    // The emitter holds a reference, so app must outlive it and a ticker that owns it.
    return [&app](const PatchProgress& progress) {
        try {
            app.emit(kPatchProgressEvent, progress.to_json());
        } catch (...) {
            // Progress is informative only: a failed delivery never disturbs the run.
        }
    };
}

ProgressTicker::ProgressTicker(std::shared_ptr<PatchProgressState> state, ProgressEmitter emitter,
                               std::chrono::milliseconds interval)
    : state_(std::move(state)), emitter_(std::move(emitter)), interval_(interval) {
    // Started in the body, when the members that run() uses are already built.
    thread_ = std::thread([this] { run(); });
}

ProgressTicker::~ProgressTicker() { stop_and_join(); }

void ProgressTicker::stop_and_join() {
    {
        // Set under the lock, so the signal cannot slip in between run()'s test of stop_ and its
        // sleep.
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    // The joinable test lets the destructor call this again after an explicit stop.
    if (thread_.joinable()) thread_.join();
}

void ProgressTicker::run() {
    using Clock = std::chrono::steady_clock;
    auto previous_tick = Clock::now();
    std::uint64_t previous_done = 0;
    for (;;) {
        {
            std::unique_lock lock(lock_);
            // A fresh wait each pass: the next tick is 100 ms after the previous event was sent.
            wake_.wait_for(lock, interval_, [this] { return stop_; });
            if (stop_) break;
        }
        auto now = Clock::now();
        std::uint64_t done = state_->overall_bytes_done.load(std::memory_order_relaxed);
        auto elapsed = now > previous_tick ? now - previous_tick : Clock::duration::zero();
        std::uint64_t speed =
            tick_speed(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed), previous_done, done);
        previous_done = done;
        previous_tick = now;
        // An exception that left the thread's function would end the process, so a throwing
        // emitter costs one event only.
        try {
            emitter_(progress_snapshot(*state_, speed));
        } catch (...) {
        }
    }
    try {
        emitter_(progress_snapshot(*state_, 0));
    } catch (...) {
    }
}

}  // namespace brisvale::patcher
