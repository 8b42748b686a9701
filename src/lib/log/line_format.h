#pragma once
// One log line: "2026-12-17T03:25:46.123456Z  INFO brisvale_launcher_lib: message name=value\n".
// The time is UTC with microseconds; the level is right-aligned in five characters; text field
// values are quoted with backslash escapes, display values, numbers and booleans are bare.
#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "lib/log/log.h"

namespace brisvale::log {

std::string format_timestamp(std::chrono::system_clock::time_point t);
std::string_view level_text(Level level);  // "ERROR", " WARN", " INFO", "DEBUG", "TRACE"
std::string quote_text(std::string_view value);
std::string format_line(std::chrono::system_clock::time_point t, Level level, std::string_view target,
                        std::string_view message, std::span<const Field> fields);

}  // namespace brisvale::log
