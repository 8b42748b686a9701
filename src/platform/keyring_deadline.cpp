/*
 * Gives each deadline a timer thread that cancels the shared cancellable when the limit ends,
 * unless the destructor stops it first.
 */
#include "platform/keyring_deadline.h"

#include <condition_variable>
#include <mutex>

namespace brisvale::platform {

KeyringDeadline::KeyringDeadline(std::chrono::milliseconds limit)
    : cancellable_(g_cancellable_new()), timer_([this, limit](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          wake.wait_for(lock, stop, limit, [] { return false; });
          if (stop.stop_requested()) return;
          // Set before the cancel, so a call that ends as cancelled already finds passed() true.
          passed_ = true;
          g_cancellable_cancel(cancellable_);  // thread-safe; the waiting call ends in its own loop
      }) {}

KeyringDeadline::~KeyringDeadline() {
    timer_.request_stop();
    // Joined before the unref, because the thread may still be using the cancellable.
    timer_.join();
    g_object_unref(cancellable_);
}

}  // namespace brisvale::platform
