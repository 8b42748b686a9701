#pragma once
// The logging pipeline: filter, line formatting on the emitting thread, and a bounded queue that
// one writer thread drains into the sink (the daily file). Emitting never waits for the file:
// when the queue holds its limit of lines, the new line is dropped.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "lib/log/filter.h"
#include "lib/log/log.h"

namespace brisvale::log {

inline constexpr std::size_t kQueueCapacity = 128'000;

using Clock = std::function<std::chrono::system_clock::time_point()>;
// Receives each line, in order, on the writer thread.
using LineSink = std::function<void(const std::string& line)>;

class Pipeline {
public:
    // Starts the writer thread; throws std::system_error when it cannot be started.
    Pipeline(Filter filter, Clock clock, LineSink sink, std::size_t capacity = kQueueCapacity);
    // Writes what is queued, then stops the writer. The process-wide pipeline is never destroyed.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool enabled(Level level, std::string_view target) const { return filter_.enabled(level, target); }
    // Formats and queues an event that passes the filter. False when filtered out or dropped.
    bool emit(Level level, std::string_view target, std::string_view message, std::span<const Field> fields);
    // Queues a finished line; false (and the line is lost) when the queue is full.
    bool try_push(std::string line);
    // Blocks until every line queued so far has reached the sink.
    void wait_idle();

    const Clock& clock() const { return clock_; }

private:
    void run();

    Filter filter_;
    Clock clock_;
    LineSink sink_;
    std::size_t capacity_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace brisvale::log
