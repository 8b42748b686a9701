#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/context_thread.h"
#include "app/fatal.h"

namespace brisvale {
namespace {

pthread_t g_seen_thread{};

AppContext context_recording_its_thread() {
    g_seen_thread = pthread_self();
    AppContext c;
    c.identifier = "com.brisvale.launcher";
    return c;
}

struct ProbeReport {
    std::size_t default_stack = 0;
    std::size_t context_stack = 0;
    int status = -1;
};

// Runs the stack probe in a child whose stack limit (and so its threads' default stack) is
// `limit`, and reads back what it saw.
ProbeReport run_stack_probe_with_limit(rlim_t limit) {
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        rlimit rl{};
        ::getrlimit(RLIMIT_STACK, &rl);
        rl.rlim_cur = limit;
        if (::setrlimit(RLIMIT_STACK, &rl) != 0) std::_Exit(3);
        ::execl(CONTEXT_STACK_PROBE, CONTEXT_STACK_PROBE, static_cast<char*>(nullptr));
        std::_Exit(4);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    ProbeReport report;
    if (pid > 0) ::waitpid(pid, &report.status, 0);
    std::sscanf(text.c_str(), "default %zu\ncontext %zu", &report.default_stack, &report.context_stack);
    return report;
}

AppContext context_that_fails() { throw std::runtime_error("malformed constant"); }

TEST(ContextThread, BuildsOnItsOwnThreadAndHandsTheContextBack) {
    AppContext c = build_context_on_own_thread(context_recording_its_thread);
    EXPECT_EQ(c.identifier, "com.brisvale.launcher");
    EXPECT_EQ(kContextThreadStack, 8388608u);
    EXPECT_FALSE(pthread_equal(g_seen_thread, pthread_self()));
}

// A thread's default stack follows the stack limit, which is often 8 MiB already; with the limit
// lowered to 1 MiB only the context thread's own setting can give it 8 MiB.
TEST(ContextThread, GetsEightMebibytesWhenTheDefaultStackIsSmaller) {
    ProbeReport r = run_stack_probe_with_limit(1024 * 1024);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "probe status " << r.status;
    ASSERT_GT(r.default_stack, 0u);
    ASSERT_LT(r.default_stack, kContextThreadStack) << "the lowered limit did not lower the default stack";
    EXPECT_GE(r.context_stack, kContextThreadStack);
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
