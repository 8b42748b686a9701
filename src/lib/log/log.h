#pragma once
// Structured log events: a level, a target naming the emitting module, a message and named fields
// in the order the event lists them. Emitting never blocks on file I/O; before init_logging has
// run, events are dropped.
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "lib/text/echo_cut.h"

namespace brisvale::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Field {
    std::string name;
    std::string value;
    bool quoted;  // text values are written in double quotes with escapes; others bare
};

// A value given as text: written "quoted" (with escapes). Text and display values longer than
// kEchoLimit characters are cut, so that a huge argument never becomes a huge log line.
inline Field text(std::string name, std::string_view value) {
    return Field{std::move(name), cut_to_limit(value), true};
}
// A value given for display (paths shown with their display form, error texts): written bare, its
// control characters escaped (cut_for_echo), so that the event stays one line.
inline Field display(std::string name, std::string_view value) {
    return Field{std::move(name), cut_for_echo(value), false};
}
template <class T>
concept Number = std::integral<T> || std::floating_point<T>;

template <Number T>
Field number(std::string name, T value) {
    if constexpr (std::same_as<T, bool>) {
        return Field{std::move(name), value ? "true" : "false", false};
    } else {
        return Field{std::move(name), fmt::format("{}", value), false};
    }
}

inline constexpr std::string_view kLibTarget = "brisvale_launcher_lib";
inline constexpr std::string_view kPatcherTarget = "brisvale_launcher_lib::commands::patcher";
inline constexpr std::string_view kRealmlistTarget = "brisvale_launcher_lib::commands::realmlist";
inline constexpr std::string_view kLaunchTarget = "brisvale_launcher_lib::commands::launch";
inline constexpr std::string_view kAuthTarget = "brisvale_launcher_lib::commands::auth";

// True when an event of this level and target would pass the installed filter.
bool enabled(Level level, std::string_view target);

void event(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields = {});

inline void error(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    event(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    event(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    event(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    event(Level::Debug, target, message, fields);
}

// Sets up the process-wide pipeline (log folder, daily UTC file, bounded queue, filter) and
// writes the first event. Ends the process with status 101 when the log file cannot be opened.
// A second call only writes the first event again.
void init_logging();

// Blocks until every line queued so far is in the file. For tests; nothing in the launcher waits
// for its log.
void wait_until_written();

}  // namespace brisvale::log
