// GLib's records (GTK, WebKit, GLib itself) reach the launcher's log under their domain, with
// their level mapped, through the same filter as every other event.
#include <gtest/gtest.h>

#include <glib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/log/log.h"
#include "platform/glib_log_record.h"
#include "platform/glib_log_writer.h"
#include "support/temp_dir.h"

namespace brisvale::platform {
namespace {

TEST(GlibLogWriter, MapsLevelDomainAndMessage) {
    // CRITICAL is combined with the fatal flag in one case, so the level has to be picked out of
    // the bits and not compared as a whole. GLib's MESSAGE and INFO both become Info.
    struct Case {
        GLogLevelFlags level;
        const char* domain;  // nullptr: no domain field
        log::Level want_level;
        const char* want_target;
    } cases[] = {
        {G_LOG_LEVEL_ERROR, "GLib", log::Level::Error, "GLib"},
        {static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), "Gtk", log::Level::Error, "Gtk"},
        {G_LOG_LEVEL_WARNING, "GLib-GObject", log::Level::Warn, "GLib-GObject"},
        {G_LOG_LEVEL_MESSAGE, "WebKit", log::Level::Info, "WebKit"},
        {G_LOG_LEVEL_INFO, nullptr, log::Level::Info, kGlibDefaultTarget},
        {G_LOG_LEVEL_DEBUG, "", log::Level::Debug, kGlibDefaultTarget},
    };
    for (const auto& c : cases) {
        // A length of -1 tells GLib's field format that the value ends at its null character.
        GLogField fields[] = {
            {"CODE_FILE", "gtkwidget.c", -1},
            {"MESSAGE", "gtk_widget_show: assertion 'GTK_IS_WIDGET (widget)' failed", -1},
            {"GLIB_DOMAIN", c.domain, -1},
        };
        // With a count of 2 the domain field is left out altogether. A missing domain and an empty
        // one must both end up under the default target.
        auto record = glib_record_to_event(c.level, fields, c.domain ? 3 : 2);
        ASSERT_TRUE(record.has_value()) << c.want_target;
        EXPECT_EQ(record->level, c.want_level) << c.want_target;
        EXPECT_EQ(record->target, c.want_target);
        EXPECT_EQ(record->message, "gtk_widget_show: assertion 'GTK_IS_WIDGET (widget)' failed");
    }
    // A field with a length need not end in a null character, so exactly 3 bytes may be read:
    // "abc" out of "abcdef".
    GLogField sized_message[] = {{"MESSAGE", "abcdef", 3}};
    EXPECT_EQ(glib_record_to_event(G_LOG_LEVEL_WARNING, sized_message, 1)->message, "abc");
    // Flags without any level bit give no event at all.
    EXPECT_FALSE(glib_record_to_event(static_cast<GLogLevelFlags>(0), sized_message, 1).has_value());
}

// Joins all files in the folder, so the test need not know the log's file name. If the folder does
// not exist the iterator throws and the test fails.
std::string only_log(const std::filesystem::path& folder) {
    std::string content;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        content.append(std::istreambuf_iterator<char>(in), {});
    }
    return content;
}

TEST(GlibLogWriterDeathTest, RecordsLandInTheLauncherLogThroughItsFilter) {
    TempDir dir;
    // The block runs in a child process, so its environment, logger and GLib writer do not reach
    // the other tests. The wait before _Exit is needed because _Exit runs no destructors or exit
    // handlers, and lines still queued would be lost.
    EXPECT_EXIT(
        {
            unsetenv("BRISVALE_LOG");
            setenv("APPDATA", dir.path().c_str(), 1);
            log::init_logging();
            connect_glib_logging();
            connect_glib_logging();  // a second connection is ignored, not fatal
            g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "no theme %s", "found");
            g_log("WebKit", G_LOG_LEVEL_MESSAGE, "web process \"%d\" started", 7);
            g_log("GLib-GIO", G_LOG_LEVEL_DEBUG, "filtered out by the default filter");
            g_log("brisvale_launcher_lib", G_LOG_LEVEL_DEBUG, "own library debug");
            log::wait_until_written();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    auto content = only_log(dir.path() / "Brisvale" / "logs");
    // Levels are padded on the left to five characters, hence two spaces before WARN and INFO but
    // one before DEBUG. Both the structured and the older GLib call must arrive with their
    // arguments filled in.
    EXPECT_NE(content.find("Z  WARN Gtk: no theme found\n"), std::string::npos) << content;
    EXPECT_NE(content.find("Z  INFO WebKit: web process \"7\" started\n"), std::string::npos) << content;
    // The default filter lets debug records through for the launcher's own domain, while the one
    // from GLib-GIO must be dropped.
    EXPECT_NE(content.find("Z DEBUG brisvale_launcher_lib: own library debug\n"), std::string::npos) << content;
    EXPECT_EQ(content.find("filtered out"), std::string::npos) << content;
}

}  // namespace
}  // namespace brisvale::platform
