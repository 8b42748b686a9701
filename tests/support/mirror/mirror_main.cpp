// brisvale-test-mirror: serves a folder over HTTP on 127.0.0.1 for the end-to-end tests.
// Usage: brisvale-test-mirror <folder> [port]   (port 0 or none: a free one)
// Prints "listening on <port>" once ready and serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_mirror.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <folder> [port]\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "not a folder: %s\n", argv[1]);
        return 2;
    }
    int port = argc == 3 ? std::atoi(argv[2]) : 0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "bad port: %s\n", argv[2]);
        return 2;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread starts, so that only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    brisvale::test::TestMirror mirror(static_cast<std::uint16_t>(port));
    mirror.serve_folder(folder);
    std::printf("listening on %u\n", static_cast<unsigned>(mirror.port()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    mirror.stop();
    return 0;
}
