#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// A relaunch replaces the program with execv while the children the old one started live on:
// the web engine's helpers, which end once their connection to the old program closes with the
// exec. The new program (support/relaunched, which does what the launcher does at start) must
// reap them, and still wait for its own children itself.
TEST(Relaunch, TheNewProgramReapsTheChildrenTheOldOneLeft) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t old_program = ::fork();
    ASSERT_GE(old_program, 0);
    if (old_program == 0) {
        // The old program's end of the helper's connection closes when it execs.
        int connection[2];
        if (::pipe2(connection, O_CLOEXEC) != 0) ::_exit(127);
        const pid_t helper = ::fork();
        if (helper == 0) {
            ::close(report[1]);
            ::close(connection[1]);
            char byte = 0;
            for (;;) {
                const ssize_t got = ::read(connection[0], &byte, 1);
                if (got == 0 || (got < 0 && errno != EINTR)) ::_exit(0);
            }
        }
        ::close(connection[0]);
        if (helper < 0 || ::dup2(report[1], STDOUT_FILENO) < 0) ::_exit(127);
        char helper_pid[24];
        std::snprintf(helper_pid, sizeof helper_pid, "%d", static_cast<int>(helper));
        ::execl(BRISVALE_RELAUNCHED, BRISVALE_RELAUNCHED, helper_pid, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    std::string said;
    char buf[256];
    for (;;) {
        const ssize_t got = ::read(report[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        said.append(buf, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(old_program, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(said, "reaped\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
