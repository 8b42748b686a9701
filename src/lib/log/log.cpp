// The process-wide logging pipeline: installed once by init_logging, never torn down (lines still
// queued when the process ends are lost, which is accepted for a log).
#include "lib/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "lib/app_config.h"
#include "lib/log/file_pipeline.h"
#include "lib/log/filter.h"
#include "lib/log/log_folder.h"
#include "lib/os_error.h"

namespace brisvale::log {

namespace {

std::atomic<Pipeline*> g_pipeline{nullptr};

[[noreturn]] void fatal(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

}  // namespace

bool enabled(Level level, std::string_view target) {
    auto* p = g_pipeline.load(std::memory_order_acquire);
    return p != nullptr && p->enabled(level, target);
}

void event(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
    if (auto* p = g_pipeline.load(std::memory_order_acquire)) {
        p->emit(level, target, message, std::span<const Field>(fields.begin(), fields.size()));
    }
}

void init_logging() {
    if (g_pipeline.load(std::memory_order_acquire) == nullptr) {
        auto folder = log_folder(process_env);
        std::error_code ignored;  // the open below decides whether the folder is usable
        std::filesystem::create_directories(folder, ignored);

        Pipeline* pipeline = nullptr;
        try {
            auto built = make_file_pipeline(folder, Filter::from_variable(process_env(kFilterVariable)), system_now);
            if (!built) fatal("rolling file appender failed to initialise: " + built.error());
            pipeline = std::move(built).value().release();  // lives as long as the process
        } catch (const std::system_error& e) {
            fatal("failed to spawn log writer thread: " + os_error_text(e.code()));
        }
        Pipeline* expected = nullptr;
        if (!g_pipeline.compare_exchange_strong(expected, pipeline, std::memory_order_acq_rel)) {
            delete pipeline;  // another thread installed one first; keep that one
        }
    }
    info(kLibTarget, "Brisvale launcher starting", {text("version", kAppVersion)});
}

void wait_until_written() {
    if (auto* p = g_pipeline.load(std::memory_order_acquire)) p->wait_idle();
}

}  // namespace brisvale::log
