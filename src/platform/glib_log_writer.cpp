#include "platform/glib_log_writer.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/glib_log_record.h"

namespace brisvale::platform {
namespace {

// A field's value as text; GLib gives -1 as the length of a NUL-terminated value.
std::string_view field_text(const GLogField& field) {
    if (field.value == nullptr) return {};
    const char* text = static_cast<const char*>(field.value);
    return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

std::optional<log::Level> level_of(GLogLevelFlags flags) {
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return log::Level::Error;
    if (flags & G_LOG_LEVEL_WARNING) return log::Level::Warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return log::Level::Info;
    if (flags & G_LOG_LEVEL_DEBUG) return log::Level::Debug;
    return std::nullopt;
}

GLogWriterOutput write_to_launcher_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields, gpointer) {
    auto record = glib_record_to_event(level, fields, n_fields);
    if (!record) return G_LOG_WRITER_UNHANDLED;
    log::event(record->level, record->target, record->message);
    // GLib aborts the process right after a fatal record: let it reach the file first.
    if (level & G_LOG_FLAG_FATAL) log::wait_until_written();
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

std::optional<GlibLogRecord> glib_record_to_event(GLogLevelFlags level, const GLogField* fields, gsize n_fields) {
    auto mapped = level_of(level);
    if (!mapped) return std::nullopt;
    GlibLogRecord record{*mapped, kGlibDefaultTarget, {}};
    for (gsize i = 0; i < n_fields; ++i) {
        if (fields[i].key == nullptr) continue;
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            auto domain = field_text(fields[i]);
            if (!domain.empty()) record.target = std::string(domain);
        } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
            record.message = std::string(field_text(fields[i]));
        }
    }
    return record;
}

void connect_glib_logging() {
    // A second writer makes GLib end the process, so the one install is guarded here.
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(write_to_launcher_log, nullptr, nullptr); });
}

}  // namespace brisvale::platform
