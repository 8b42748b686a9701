/*
 * Passes formatted lines from emitting threads to one writer thread through a bounded queue.
 * mutex_ guards queue_, busy_ and stopping_; work_ wakes the writer, and idle_ wakes callers of
 * wait_idle.
 */
#include "lib/log/pipeline.h"

#include "lib/log/line_format.h"

namespace brisvale::log {

Pipeline::Pipeline(Filter filter, Clock clock, LineSink sink, std::size_t capacity)
    : filter_(std::move(filter)), clock_(std::move(clock)), sink_(std::move(sink)), capacity_(capacity) {
    // Started in the body, once every member is initialised, because run uses them at once.
    writer_ = std::thread([this] { run(); });
}

Pipeline::~Pipeline() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    work_.notify_all();
    if (writer_.joinable()) writer_.join();
}

bool Pipeline::emit(Level level, std::string_view target, std::string_view message, std::span<const Field> fields) {
    if (!filter_.enabled(level, target)) return false;
    return try_push(format_line(clock_(), level, target, message, fields));
}

bool Pipeline::try_push(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= capacity_) return false;
        queue_.push_back(std::move(line));
    }
    work_.notify_one();
    return true;
}

void Pipeline::wait_idle() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: busy_ covers the line already taken out but not yet through
    // the sink.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void Pipeline::run() {
    std::string line;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;  // stopping, and everything is written
            // Take one line at a time so that the queue's limit counts every line not yet written.
            line = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        // Called without the lock, so a slow write does not hold up emitting threads.
        sink_(line);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace brisvale::log
