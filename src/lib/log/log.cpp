// Placeholder until the logging pipeline lands: events are dropped.
#include "lib/log/log.h"

namespace brisvale::log {
bool enabled(Level, std::string_view) { return false; }
void event(Level, std::string_view, std::string_view, std::initializer_list<Field>) {}
void init_logging() {}
}  // namespace brisvale::log
