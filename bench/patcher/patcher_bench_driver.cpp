// Runs the real patch check or patch run once, for bench/patcher/run_bench.sh.
//   patcher_bench_driver check|run|repair <installDir> <manifestUrl> [locale]
// Prints the check's answer (or "ok" for a run), then "elapsed <seconds>": the time the
// operation took inside the process, as it would inside the running launcher (the driver's own
// start-up, mostly loading libraries, is left out). Exit status 1 with the error text on failure.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "commands/patcher/patch_check.h"
#include "commands/patcher/patch_run.h"

int main(int argc, char** argv) {
    using namespace brisvale::patcher;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s check|run|repair <installDir> <manifestUrl> [locale]\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    std::string install = argv[2];
    std::string url = argv[3];
    std::string locale = argc > 4 ? argv[4] : "";
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        std::printf("elapsed %.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };

    if (mode == "check") {
        auto result = patch_check(install, url, locale);
        if (!result) {
            std::fprintf(stderr, "%s\n", result.error().message().c_str());
            return 1;
        }
        std::printf("%s\n", result.value().to_json().dump().c_str());
        elapsed();
        return 0;
    }
    if (mode == "run" || mode == "repair") {
        std::atomic<unsigned> events{0};
        auto result = patch_core(install, url, locale, mode == "repair", [&](const PatchProgress&) { ++events; });
        if (!result) {
            std::fprintf(stderr, "%s\n", result.error().message().c_str());
            return 1;
        }
        std::printf("ok (%u progress events)\n", events.load());
        elapsed();
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
