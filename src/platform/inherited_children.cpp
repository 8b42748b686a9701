#include "platform/inherited_children.h"

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "lib/log/log.h"

namespace brisvale::platform {
namespace {

// The children of every thread of this process, as the kernel lists them.
std::vector<pid_t> current_children() {
    std::vector<pid_t> out;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/self/task", ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::ifstream list(it->path() / "children");
        pid_t pid = 0;
        while (list >> pid) out.push_back(pid);
    }
    return out;
}

}  // namespace

std::vector<pid_t> reap_inherited_children() {
    std::vector<pid_t> children = current_children();
    for (const pid_t pid : children) {
        // A child that nobody else waits for keeps its id until it is reaped here, so this wait
        // can never take a later child that happens to get the same id.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    if (!children.empty()) {
        log::info(log::kLibTarget, "waiting for the processes the previous program left",
                  {log::number("count", children.size())});
    }
    return children;
}

}  // namespace brisvale::platform
