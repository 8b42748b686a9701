/*
 * Lifts the soft RLIMIT_NOFILE to the hard limit and reports the old and new values, or an errno.
 */
#include "app/open_file_limit.h"

#include <cerrno>

namespace brisvale {

Result<OpenFileLimit, int> raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return Err(errno);
    const OpenFileLimit raised{limit.rlim_cur, limit.rlim_max};
    // Nothing to raise: before equals now, and run() logs nothing.
    if (limit.rlim_cur == limit.rlim_max) return raised;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return Err(errno);
    return raised;
}

}  // namespace brisvale
