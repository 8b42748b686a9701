#pragma once
// Work in a forked child process: a second launcher, or one that ends without cleaning up. Fork
// before the test starts threads of its own, so that the child starts with one thread.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace brisvale::test {

// A forked child that waits until it is told to run `body`, then reports the text it returned.
class WaitingChild {
public:
    explicit WaitingChild(std::function<std::string()> body);
    ~WaitingChild();  // a child still there is killed and reaped
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    // Tells the child to run and waits for its text; "child ended without an answer" when it died
    // or exited early, "fork failed" when there is no child. With a `deadline`, a child that has
    // not answered by then is killed and the text is "no answer within {n} ms": a call that hangs
    // fails its test instead of holding the suite.
    std::string run(std::optional<std::chrono::milliseconds> deadline = std::nullopt);

private:
    pid_t pid_ = -1;
    int go_ = -1;      // written by us, read by the child
    int answer_ = -1;  // written by the child, read by us
};

// Runs `body` in a forked child at once and answers the text it returned (as WaitingChild::run).
std::string run_in_child(std::function<std::string()> body,
                         std::optional<std::chrono::milliseconds> deadline = std::nullopt);

// Runs `body` in a forked child and kills it with SIGKILL as soon as it calls the `reached` it is
// given: a process ended at that point with no chance to clean up, as when its window is closed.
// Answers whether it was killed there (false: it ended first, or reached nothing within 30 s).
bool kill_child_once_reached(const std::function<void(const std::function<void()>& reached)>& body);

}  // namespace brisvale::test
