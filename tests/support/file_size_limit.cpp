#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

#include "lib/files/write_all.h"

namespace brisvale::test {

std::string run_with_file_size_limit(std::uint64_t limit, const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(report[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        struct rlimit rl {
            static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)
        };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        // A marker byte first, so that an empty answer is told from a child that died.
        std::string text = "=";
        try {
            text += body();
        } catch (const std::exception& e) {
            text += std::string("child threw: ") + e.what();
        }
        (void)write_all(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(report[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (text.empty() || text[0] != '=') return "child ended without an answer";
    return text.substr(1);
}

}  // namespace brisvale::test
