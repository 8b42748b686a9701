#pragma once
// GLib's structured logging, which GLib, GTK and WebKit write their warnings and debug records
// through, joined to the launcher's own log: each record becomes one event whose target is the
// record's log domain, so it passes the same filter and lands in the same daily file.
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

// Installs the writer; call once logging is set up. GLib takes only one writer per process, so
// later calls do nothing.
void connect_glib_logging();

}  // namespace brisvale::platform
