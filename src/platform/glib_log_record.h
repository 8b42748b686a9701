#pragma once
// How one GLib log record becomes a launcher log event. It names GLib's types, so it is for the
// platform's own files and their tests only; the rest of the launcher uses glib_log_writer.h.
#include <optional>
#include <string>

#include <glib.h>

#include "lib/log/log.h"

namespace brisvale::platform {

// Records without a log domain (the program's own g_message calls, for instance).
inline constexpr const char* kGlibDefaultTarget = "glib";

struct GlibLogRecord {
    log::Level level;
    std::string target;
    std::string message;
};

// The event for one GLib record: ERROR and CRITICAL become ERROR, WARNING becomes WARN, MESSAGE
// and INFO become INFO, DEBUG stays DEBUG. The target is the GLIB_DOMAIN field, the message the
// MESSAGE field; the code location fields are left out like those of every other event. Nothing
// for a record that carries no level the launcher knows.
std::optional<GlibLogRecord> glib_record_to_event(GLogLevelFlags level, const GLogField* fields, gsize n_fields);

}  // namespace brisvale::platform
