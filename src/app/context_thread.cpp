/*
 * Runs a builder function on a separate thread with a fixed stack size, waits for it, and takes
 * the result from a slot on the caller's stack; a failure ends the process through fatal_exit.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>

#include "app/fatal.h"
#include "lib/os_error.h"

namespace brisvale {
namespace {

struct ResultSlot {
    AppContext (*build)();
    std::optional<AppContext> context;
};

void* context_thread_main(void* data) {
    auto* slot = static_cast<ResultSlot*>(data);
    // An exception that left the thread's start function would terminate the process, so it
    // becomes an empty context, which the caller reports after the join.
    try {
        slot->context = slot->build();
    } catch (...) {
        slot->context.reset();
    }
    return nullptr;
}

}  // namespace

AppContext build_context_on_own_thread(AppContext (*build)()) {
    ResultSlot slot{build, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &slot);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal_exit("unable to create thread with 8MiB stack: " + os_error_text(rc));
    pthread_setname_np(thread, "app-context");

    // The thread writes into slot, so slot must not be read or go out of scope before this join.
    rc = pthread_join(thread, nullptr);
    if (rc != 0) fatal_exit("failed to join the application context thread: " + os_error_text(rc));
    if (!slot.context) fatal_exit("the generated application context panicked during its creation");
    return std::move(*slot.context);
}

}  // namespace brisvale
