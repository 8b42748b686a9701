/*
 * Runs a test's work in forked children and carries the outcome back over pipes. A WaitingChild
 * forks at construction and blocks on one pipe until run() sends it a byte; its text returns on a
 * second pipe, whose closing marks the end of the answer. The kill helper needs a single pipe, on
 * which the child reports that it got to the wanted point. Children leave through _exit, so they
 * do not run the exit handlers and static destructors inherited from the test process.
 */
#include "support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>

#include "lib/files/write_all.h"

namespace brisvale::test {
namespace {

constexpr const char* kNoAnswer = "child ended without an answer";

// Resetting to -1 makes a second close harmless: run() and the destructor both close the same
// descriptors.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Everything the other end writes until it closes it; nothing when it has not closed it by
// `until`.
std::optional<std::string> read_to_end(int fd, std::optional<std::chrono::steady_clock::time_point> until) {
    std::string text;
    char buf[512];
    for (;;) {
        // `until` is a fixed point in time and the remainder is worked out anew on each turn, so
        // neither a trickle of bytes nor an interrupting signal extends the wait.
        if (until) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            // Clamped at 0 because poll takes a negative timeout as waiting without end.
            const int polled = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            if (polled == 0) return std::nullopt;
            if (polled < 0 && errno != EINTR) return std::nullopt;
            if (polled < 0) continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // Read errors other than an interruption count as the end, and the text gathered so
            // far is returned.
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

}  // namespace

// When a pipe or the fork fails, pid_ is left at or below 0 and run() answers "fork failed".
WaitingChild::WaitingChild(std::function<std::string()> body) {
    int go[2], answer[2];
    if (::pipe(go) != 0) return;
    if (::pipe(answer) != 0) {
        ::close(go[0]);
        ::close(go[1]);
        return;
    }
    pid_ = ::fork();
    // Each side closes the ends it does not use. A write end left open in the wrong process would
    // keep the other's read from ever seeing the end of the pipe.
    if (pid_ == 0) {
        ::close(go[1]);
        ::close(answer[0]);
        char byte;
        // Anything but one byte means the parent closed the pipe without calling run(), so the
        // body is not run.
        if (::read(go[0], &byte, 1) != 1) ::_exit(0);
        // A marker byte first, so that an empty answer is told from a child that died.
        std::string text = "=";
        try {
            text += body();
        } catch (const std::exception& e) {
            text += std::string("child threw: ") + e.what();
        }
        (void)write_all(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(answer[1]);
    go_ = go[1];
    answer_ = answer[0];
    if (pid_ < 0) {
        close_fd(go_);
        close_fd(answer_);
    }
}

WaitingChild::~WaitingChild() {
    close_fd(go_);
    close_fd(answer_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string WaitingChild::run(std::optional<std::chrono::milliseconds> deadline) {
    if (pid_ <= 0) return "fork failed";
    std::optional<std::chrono::steady_clock::time_point> until;
    if (deadline) until = std::chrono::steady_clock::now() + *deadline;
    const char go = 'g';
    (void)write_all(go_, &go, 1);
    close_fd(go_);
    const std::optional<std::string> answered = read_to_end(answer_, until);
    close_fd(answer_);
    if (!answered) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The child is reaped, and its number may be given to another process; -1 keeps the
        // destructor from signalling that one.
        pid_ = -1;
        return "no answer within " + std::to_string(deadline->count()) + " ms";
    }
    const std::string& text = *answered;
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // A body that returned "" sends "=" and yields "", while a child that died before writing
    // sends nothing and yields kNoAnswer.
    if (text.empty() || text[0] != '=') return kNoAnswer;
    return text.substr(1);
}

std::string run_in_child(std::function<std::string()> body, std::optional<std::chrono::milliseconds> deadline) {
    return WaitingChild(std::move(body)).run(deadline);
}

bool kill_child_once_reached(const std::function<void(const std::function<void()>& reached)>& body) {
    int signal_pipe[2];
    if (::pipe(signal_pipe) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(signal_pipe[0]);
        ::close(signal_pipe[1]);
        return false;
    }
    if (pid == 0) {
        ::close(signal_pipe[0]);
        const int out = signal_pipe[1];
        try {
            // `reached` does not return: the child sleeps in it until SIGKILL, so the body gets no
            // further than that point.
            body([out] {
                const char byte = 'r';
                (void)write_all(out, &byte, 1);
                for (;;) ::pause();
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(signal_pipe[1]);
    pollfd wait{signal_pipe[0], POLLIN, 0};
    char byte = 0;
    // A child that ended early also wakes poll, through the closed pipe, but then read gives 0
    // bytes and the result is false. A timeout makes poll return 0.
    const bool reached = ::poll(&wait, 1, 30'000) == 1 && ::read(signal_pipe[0], &byte, 1) == 1;
    ::close(signal_pipe[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return reached;
}

}  // namespace brisvale::test
