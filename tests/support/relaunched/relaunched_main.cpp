// brisvale-test-relaunched: the program a relaunch starts, in the process of the one it replaced,
// for the tests of the children that process left behind.
//
//   brisvale-test-relaunched <pid of a child the old program started>
//
// Does what the launcher does at start (reap_inherited_children), then starts and waits for a
// child of its own, and waits until the old program's child, which ends once the old program's
// end of its pipe closes with the exec, is no longer its child. Writes one line: "reaped", or what
// went wrong.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/inherited_children.h"

namespace {

// Whether `pid` is still a child of this process, running or a zombie; false once it was reaped.
bool still_a_child(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

const char* outcome(pid_t inherited) {
    const auto taken = brisvale::platform::reap_inherited_children();
    if (std::find(taken.begin(), taken.end(), inherited) == taken.end()) return "the old program's child not taken on";

    // A child of the new program's own stays its own to wait for.
    const pid_t own = ::fork();
    if (own < 0) return "fork failed";
    if (own == 0) ::_exit(7);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(own, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != own || !WIFEXITED(status) || WEXITSTATUS(status) != 7) return "a child of its own was taken";

    // The bound only keeps a broken build from hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (still_a_child(inherited)) {
        if (std::chrono::steady_clock::now() >= until) return "the old program's child left as a zombie";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "reaped";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("%s\n", outcome(static_cast<pid_t>(std::atol(argv[1]))));
    return 0;
}
