/*
 * Sets the limit inside a forked child, so the test process keeps its own limit and signal
 * handling. What differs is SIGXFSZ: ignored, it lets the write fail and the body report it; at
 * its default, it ends the child.
 */
#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/child_process.h"

namespace brisvale::test {

std::string run_with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& body) {
    return run_in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        struct rlimit rl {
            static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)
        };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        return body();
    });
}

bool killed_past_file_size(std::uint64_t limit, const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    // The default action is set explicitly because a fork inherits an ignored signal, and then the
    // write would fail without a kill.
    if (pid == 0) {
        ::prctl(PR_SET_DUMPABLE, 0);  // the kill writes no core file
        ::signal(SIGXFSZ, SIG_DFL);
        struct rlimit rl {
            static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)
        };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit or death by another signal gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace brisvale::test
