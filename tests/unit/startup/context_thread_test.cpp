#include <pthread.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/startup/context_thread.h"
#include "lib/startup/fatal.h"

namespace brisvale {
namespace {

std::size_t g_seen_stack = 0;
pthread_t g_seen_thread{};

AppContext context_recording_its_thread() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &g_seen_stack);
    pthread_attr_destroy(&attr);
    g_seen_thread = pthread_self();
    AppContext c;
    c.identifier = "com.brisvale.launcher";
    return c;
}

AppContext context_that_fails() { throw std::runtime_error("malformed constant"); }

TEST(ContextThread, BuildsOnItsOwnThreadWithAnEightMebibyteStack) {
    AppContext c = build_context_on_own_thread(context_recording_its_thread);
    EXPECT_EQ(c.identifier, "com.brisvale.launcher");
    EXPECT_GE(g_seen_stack, kContextThreadStack);
    EXPECT_EQ(kContextThreadStack, 8388608u);
    EXPECT_FALSE(pthread_equal(g_seen_thread, pthread_self()));
}

TEST(ContextThreadDeathTest, AFailureInsideTheThreadEndsTheProcessWith101) {
    EXPECT_EXIT(build_context_on_own_thread(context_that_fails), testing::ExitedWithCode(101),
                "the generated application context panicked during its creation");
}

TEST(FatalExitDeathTest, WritesTheTextAndEndsWith101) {
    EXPECT_EXIT(fatal_exit("unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)"),
                testing::ExitedWithCode(101), "unable to create thread with 8MiB stack");
}

}  // namespace
}  // namespace brisvale
