// brisvale-test-mirror: serves a folder over HTTP on 127.0.0.1 for the end-to-end tests.
// Usage: brisvale-test-mirror <folder> [port] [--slow=<path>,<chunk-bytes>,<delay-ms>]...
//   port 0 or none: a free one.
//   --slow: the file at <path> (relative to the folder, as requested) is sent <chunk-bytes> at a
//   time with <delay-ms> between chunks, so that a test can act while a download is under way.
// Prints "listening on <port>" once ready and serves until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_mirror.h"

namespace {

struct SlowPath {
    std::string path;
    brisvale::test::Fault fault;
};

// "<path>,<chunk-bytes>,<delay-ms>" with a non-empty path and a chunk of at least one byte.
bool parse_slow(const std::string& text, SlowPath& out) {
    auto second = text.rfind(',');
    if (second == std::string::npos || second == 0) return false;
    auto first = text.rfind(',', second - 1);
    if (first == std::string::npos || first == 0) return false;
    char* end = nullptr;
    std::string chunk_text = text.substr(first + 1, second - first - 1);
    std::string delay_text = text.substr(second + 1);
    unsigned long long chunk = std::strtoull(chunk_text.c_str(), &end, 10);
    if (chunk_text.empty() || *end != '\0' || chunk == 0) return false;
    unsigned long long delay = std::strtoull(delay_text.c_str(), &end, 10);
    if (delay_text.empty() || *end != '\0') return false;
    out.path = text.substr(0, first);
    if (!out.path.empty() && out.path.front() == '/') out.path.erase(0, 1);
    out.fault.chunk_size = static_cast<std::size_t>(chunk);
    out.fault.chunk_delay = std::chrono::milliseconds(delay);
    return !out.path.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::vector<SlowPath> slow;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--slow=", 0) == 0) {
            SlowPath entry;
            if (!parse_slow(arg.substr(7), entry)) {
                std::fprintf(stderr, "bad --slow (want <path>,<chunk-bytes>,<delay-ms>): %s\n", argv[i]);
                return 2;
            }
            slow.push_back(std::move(entry));
        } else {
            positional.push_back(std::move(arg));
        }
    }
    if (positional.empty() || positional.size() > 2) {
        std::fprintf(stderr, "usage: %s <folder> [port] [--slow=<path>,<chunk-bytes>,<delay-ms>]...\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = positional[0];
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "not a folder: %s\n", positional[0].c_str());
        return 2;
    }
    int port = positional.size() == 2 ? std::atoi(positional[1].c_str()) : 0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "bad port: %s\n", positional[1].c_str());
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
    for (auto& entry : slow) mirror.set_fault(entry.path, entry.fault);
    std::printf("listening on %u\n", static_cast<unsigned>(mirror.port()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    mirror.stop();
    return 0;
}
