#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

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

}  // namespace brisvale::test
