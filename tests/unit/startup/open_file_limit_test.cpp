#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/open_file_limit.h"

namespace brisvale {
namespace {

// Lowers the soft limit of open files to `soft`, raises it again as the launcher does at start,
// and ends the (death-test) child with 0 when the soft limit is the hard one and the answer says
// so, else with a text saying what was seen.
[[noreturn]] void lower_then_raise(rlim_t soft) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = soft;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::fprintf(stderr, "cannot lower the limit\n");
        _exit(2);
    }
    auto raised = raise_open_file_limit();
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (!raised || raised->before != soft || raised->now != hard || limit.rlim_cur != hard || limit.rlim_max != hard) {
        std::fprintf(stderr, "soft %lu hard %lu\n", static_cast<unsigned long>(limit.rlim_cur),
                     static_cast<unsigned long>(limit.rlim_max));
        _exit(1);
    }
    _exit(0);
}

TEST(OpenFileLimitDeathTest, TheSoftLimitBecomesTheHardOne) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max <= 64) GTEST_SKIP() << "the hard limit leaves nothing to raise";
    EXPECT_EXIT(lower_then_raise(64), testing::ExitedWithCode(0), "");
    // Already at the hard limit: nothing changes.
    EXPECT_EXIT(lower_then_raise(limit.rlim_max), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brisvale
