#include "platform/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/os_error.h"

namespace brisvale {
namespace {

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The runner's full path, resolved here rather than in the child, where only async-signal-safe
// calls are allowed. A name with a slash is used as given; otherwise it is looked up on the PATH.
Result<std::string, int> find_runner() {
    const char* configured = std::getenv("WINE");
    std::string name = (configured && *configured) ? configured : "wine";
    if (name.find('/') != std::string::npos) return name;
    const char* path_var = std::getenv("PATH");
    std::string search = path_var ? path_var : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string_view dir = std::string_view(search).substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = std::string(dir) + "/" + name;
        if (is_executable_file(candidate)) return candidate;
        start = end + 1;
    }
    return Err(ENOENT);
}

// Closes the descriptors from `first` to `last`; close_range where the kernel has it, else one by
// one up to `fallback_limit`.
void close_span(unsigned first, unsigned last, unsigned fallback_limit) {
    if (first > last) return;
    if (::close_range(first, last, 0) == 0) return;
    for (unsigned fd = first; fd <= last && fd < fallback_limit; ++fd) ::close(static_cast<int>(fd));
}

// Closes every descriptor from 3 up except `keep`, so that the launcher's files, sockets and pipes
// do not leak into the game. Runs in the child between fork and exec.
void close_other_descriptors(int keep, unsigned fallback_limit) {
    if (keep < 3) {
        close_span(3, ~0U, fallback_limit);
        return;
    }
    if (keep > 3) close_span(3, static_cast<unsigned>(keep - 1), fallback_limit);
    close_span(static_cast<unsigned>(keep + 1), ~0U, fallback_limit);
}

[[noreturn]] void child_exec(const char* runner, char* const* argv, const char* cwd, int report_fd,
                             unsigned fallback_limit) {
    // The launcher may ignore SIGPIPE or block signals on this thread; the game starts clean.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    int err = 0;
    if (::chdir(cwd) != 0) {
        err = errno;
    } else {
        close_other_descriptors(report_fd, fallback_limit);
        ::execv(runner, argv);
        err = errno;
    }
    // The parent reads the reason from the pipe; a short write leaves it with "unknown".
    ssize_t ignored = ::write(report_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

}  // namespace

Result<ChildProcess, std::string> start_windows_program(const std::filesystem::path& exe,
                                                        const std::vector<std::string>& args,
                                                        const std::filesystem::path& cwd) {
    auto runner = find_runner();
    if (!runner) return Err(os_error_text(runner.error()));

    // Everything the child needs is built before fork.
    std::vector<std::string> words;
    words.reserve(args.size() + 2);
    words.push_back(runner.value());
    words.push_back(exe.native());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string cwd_text = cwd.native();
    long open_max = ::sysconf(_SC_OPEN_MAX);
    unsigned fallback_limit = open_max > 0 ? static_cast<unsigned>(open_max) : 1024U;

    // A close-on-exec pipe: it closes without data when exec succeeds, and carries errno when
    // the child could not change folder or exec the runner.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return Err(os_error_text(errno));

    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Err(os_error_text(err));
    }
    if (pid == 0) {
        ::close(report[0]);
        child_exec(runner.value().c_str(), argv.data(), cwd_text.c_str(), report[1], fallback_limit);
    }
    ::close(report[1]);

    int child_errno = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == 0) return ChildProcess{pid};

    // The child failed before or at exec: reap it so that no zombie stays behind.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Err(os_error_text(got == static_cast<ssize_t>(sizeof child_errno) ? child_errno : EIO));
}

bool wait_for_child(ChildProcess child) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(child.pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == child.pid && (WIFEXITED(status) || WIFSIGNALED(status));
}

}  // namespace brisvale
