// Started by the start-up suite with a lowered stack limit: prints the default stack size of a
// new thread in this process and the stack size the application context was built on.
#include <pthread.h>

#include <cstdio>

#include "app/context_thread.h"

namespace {

std::size_t g_context_stack = 0;

std::size_t stack_of(const pthread_attr_t& attr) {
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    return size;
}

brisvale::AppContext context_recording_its_stack() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    g_context_stack = stack_of(attr);
    pthread_attr_destroy(&attr);
    return {};
}

}  // namespace

int main() {
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) != 0) return 2;
    std::size_t default_stack = stack_of(defaults);
    pthread_attr_destroy(&defaults);
    brisvale::build_context_on_own_thread(context_recording_its_stack);
    std::printf("default %zu\ncontext %zu\n", default_stack, g_context_stack);
    return 0;
}
