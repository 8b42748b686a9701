/*
 * Turns one event into a single line of text: time stamp, padded level, target, message, then the
 * fields in the order given. The functions keep no state between calls and work from their
 * arguments alone.
 */
#include "lib/log/line_format.h"

#include <ctime>

#include <fmt/format.h>

#include "lib/text/debug_quote.h"

namespace brisvale::log {

std::string format_timestamp(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto micros = duration_cast<microseconds>(t.time_since_epoch()).count();
    auto secs = micros / 1'000'000;
    auto frac = micros % 1'000'000;
    // Division truncates toward zero, so times before 1970 leave a negative remainder. One
    // microsecond before the epoch gives secs 0 and frac -1, corrected to secs -1 and frac 999999.
    if (frac < 0) {
        frac += 1'000'000;
        secs -= 1;
    }
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    // Fills the local tm instead of the shared buffer gmtime uses, so several threads can format
    // at once.
    gmtime_r(&tt, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
}

std::string_view level_text(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return " WARN";
        case Level::Info: return " INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    // Reached only by a value outside the enumerators.
    return "TRACE";
}

std::string quote_text(std::string_view value) { return debug_quoted(value); }

std::string format_line(std::chrono::system_clock::time_point t, Level level, std::string_view target,
                        std::string_view message, std::span<const Field> fields) {
    std::string line = format_timestamp(t);
    line += ' ';
    line += level_text(level);
    line += ' ';
    line += target;
    line += ": ";
    line += message;
    for (const auto& f : fields) {
        line += ' ';
        line += f.name;
        line += '=';
        if (f.quoted) {
            line += quote_text(f.value);
        } else {
            line += f.value;
        }
    }
    line += '\n';
    return line;
}

}  // namespace brisvale::log
