#pragma once
// GLib's structured logging, which GLib, GTK and WebKit write their warnings and debug records
// through, joined to the launcher's own log: each record becomes one event whose target is the
// record's log domain, so it passes the same filter and lands in the same daily file. How a
// record maps to an event is in glib_log_record.h, the one header here that needs GLib's types.

namespace brisvale::platform {

// Installs the writer; call once logging is set up. GLib takes only one writer per process, so
// later calls do nothing.
void connect_glib_logging();

}  // namespace brisvale::platform
