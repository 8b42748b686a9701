#include "app/fatal.h"

#include <unistd.h>

#include <cstdio>

namespace brisvale {

[[noreturn]] void fatal_exit(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(nullptr);
    // Other threads (the log writer, command tasks) may still run: end without running static
    // destructors under them.
    _exit(101);
}

}  // namespace brisvale
