/*
 * Checks how patch progress is measured and reported: the speed formula by itself, the JSON made
 * from a snapshot of the shared counters, and the ticker that sends snapshots at an interval. In
 * the ticker tests one state object is shared: the test changes its phase and byte counts while
 * the ticker reads them and hands events to a recorder. The last phase has to be set before
 * stop_and_join, because the final event reports the phase it finds there.
 */
#include "commands/patcher/patch_progress.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace brisvale::patcher {
namespace {

using namespace std::chrono_literals;

struct SpeedCase {
    std::chrono::nanoseconds elapsed;
    std::uint64_t previous;
    std::uint64_t done;
    std::uint64_t expected;
};

TEST(TickSpeed, GrowthPerSecondNeverNegative) {
    // Growth from 100 to 600 in 500ms is 500 bytes in half a second, hence 1000.
    for (auto c : {SpeedCase{1s, 0, 1000, 1000}, SpeedCase{500ms, 100, 600, 1000}, SpeedCase{100ms, 0, 1, 10},
                   SpeedCase{0ns, 0, 5, 5000},          // at least one millisecond
                   SpeedCase{-5ms, 0, 5, 5000},         // a clock that went back counts as no time
                   SpeedCase{1s, 900, 100, 0},          // the counter went down: a failed attempt rolled back
                   SpeedCase{1500ms, 0, 1000, 666}}) {  // truncated toward zero
        EXPECT_EQ(tick_speed(c.elapsed, c.previous, c.done), c.expected);
    }
    // Over the one-millisecond floor this growth would come to a thousand times what 64 bits hold;
    // the result stays at the maximum instead of wrapping.
    EXPECT_EQ(tick_speed(0ns, 0, std::numeric_limits<std::uint64_t>::max()), std::numeric_limits<std::uint64_t>::max());
}

TEST(ProgressSnapshot, PayloadKeysAndValues) {
    PatchProgressState state(500);
    state.set_current_file("Data/a.mpq");
    state.file_bytes_total.store(300);
    // One call raises both the file's count and the overall count, so 120 appears twice in the
    // payload.
    state.add_bytes(120);
    state.set_phase("downloading");
    EXPECT_EQ(progress_snapshot(state, 42).to_json().dump(),
              R"({"currentFile":"Data/a.mpq","fileBytesDone":120,"fileBytesTotal":300,"overallBytesDone":120,)"
              R"("overallBytesTotal":500,"bytesPerSec":42,"status":"downloading"})");
}

class Recorder {
public:
    ProgressEmitter emitter() {
        return [this](const PatchProgress& p) {
            // The ticker may emit while the test reads, so both sides take the lock, and events()
            // returns a copy that can be walked without it. The emitter keeps a pointer to the
            // recorder, which must therefore outlive the ticker.
            std::lock_guard lock(lock_);
            events_.push_back(p);
        };
    }
    std::vector<PatchProgress> events() {
        std::lock_guard lock(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<PatchProgress> events_;
};

TEST(ProgressTicker, StopBeforeTheFirstTickSendsOnlyTheFinalEvent) {
    auto state = std::make_shared<PatchProgressState>(0);
    state->set_phase("downloading");
    Recorder recorder;
    // With an hour between ticks no periodic event can arrive during the test, so the one event
    // comes from stopping.
    ProgressTicker ticker(state, recorder.emitter(), std::chrono::hours(1));
    state->set_phase("done");
    ticker.stop_and_join();
    auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, "done");
    EXPECT_EQ(events[0].bytes_per_sec, 0u);
    EXPECT_EQ(events[0].current_file, "");
}

TEST(ProgressTicker, TicksUntilStoppedThenOneFinalEvent) {
    auto state = std::make_shared<PatchProgressState>(1000);
    state->set_phase("downloading");
    Recorder recorder;
    ProgressTicker ticker(state, recorder.emitter(), std::chrono::milliseconds(1));
    // The loop is bounded, so a ticker that sends nothing fails the count below instead of hanging
    // the test. Three ticks and the final event make the four expected.
    for (int i = 0; i < 20000 && recorder.events().size() < 3; ++i) {
        state->add_bytes(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state->set_phase("error");
    ticker.stop_and_join();
    auto events = recorder.events();
    ASSERT_GE(events.size(), 4u);
    // A tick that was already under way when the phase changed may carry "error" before the
    // final event does; what holds is the order: "downloading" events, then only "error" ones.
    EXPECT_EQ(events.front().status, "downloading");
    bool error_seen = false;
    for (const auto& e : events) {
        if (e.status == "error") error_seen = true;
        EXPECT_EQ(e.status, error_seen ? "error" : "downloading");
    }
    EXPECT_EQ(events.back().status, "error");
    EXPECT_EQ(events.back().bytes_per_sec, 0u);
    EXPECT_EQ(events.back().overall_bytes_done, state->overall_bytes_done.load());
    // Stopping twice (the destructor stops again) sends nothing more.
    ticker.stop_and_join();
    EXPECT_EQ(recorder.events().size(), events.size());
}

}  // namespace
}  // namespace brisvale::patcher
