// The exact layout of a log line.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lib/log/line_format.h"

namespace brisvale::log {
namespace {

using namespace std::chrono;

// Adds the time of day to a UTC date, so the expected strings do not depend on the machine's time
// zone.
system_clock::time_point at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int micros) {
    return sys_days{year{y} / m / d} + hours{hh} + minutes{mm} + seconds{ss} + microseconds{micros};
}

TEST(LineFormat, StartupLineGolden) {
    std::vector<Field> fields{text("version", "0.1.17")};
    EXPECT_EQ(
        format_line(at(2026, 12, 17, 3, 25, 46, 123456), Level::Info, "brisvale_launcher_lib",
                    "Brisvale launcher starting", fields),
        "2026-12-17T03:25:46.123456Z  INFO brisvale_launcher_lib: Brisvale launcher starting version=\"0.1.17\"\n");
}

TEST(LineFormat, FieldKindsInEventOrder) {
    std::vector<Field> fields{display("install_dir", "/games/wow"), number("files", 3), number("ok", true),
                              text("path", "a \"b\" c\\d\ne\tf\x01")};
    EXPECT_EQ(format_line(at(2027, 1, 2, 0, 0, 0, 7), Level::Warn, "brisvale_launcher_lib::commands::patcher",
                          "patch plan ready", fields),
              "2027-01-02T00:00:00.000007Z  WARN brisvale_launcher_lib::commands::patcher: patch plan ready "
              "install_dir=/games/wow files=3 ok=true path=\"a \\\"b\\\" c\\\\d\\ne\\tf\\u{1}\"\n");
}

// A value shown for display is written bare, so its control characters are escaped on the way
// in; a text value is escaped once, by its quotes. Either way the event stays one line.
TEST(LineFormat, ControlCharactersNeverBreakTheLine) {
    // The length is given because the value ends in a NUL, where a plain literal would stop: 3
    // characters up to the line feed, 9 of fake line, 4 of escape sequence and the NUL make 17.
    std::vector<Field> fields{display("install_dir", std::string("/g\nFAKE LINE\x1b[0m\0", 17)),
                              text("server", "a\nb\x7f")};
    EXPECT_EQ(format_line(at(2027, 1, 2, 0, 0, 0, 7), Level::Info, "t", "m", fields),
              "2027-01-02T00:00:00.000007Z  INFO t: m install_dir=/g\\nFAKE LINE\\u{1b}[0m\\0 "
              "server=\"a\\nb\\u{7f}\"\n");
}

// All five texts are five characters wide, so the targets after them start in the same column.
TEST(LineFormat, LevelsRightAligned) {
    EXPECT_EQ(level_text(Level::Error), "ERROR");
    EXPECT_EQ(level_text(Level::Warn), " WARN");
    EXPECT_EQ(level_text(Level::Info), " INFO");
    EXPECT_EQ(level_text(Level::Debug), "DEBUG");
    EXPECT_EQ(level_text(Level::Trace), "TRACE");
}

// The blank belongs to each field, not to the message: without fields the newline follows the
// message directly.
TEST(LineFormat, NoFieldsNoTrailingBlank) {
    EXPECT_EQ(format_line(at(2026, 2, 28, 23, 59, 59, 999999), Level::Error, "t", "m", {}),
              "2026-02-28T23:59:59.999999Z ERROR t: m\n");
}

TEST(LineFormat, HugeTextAndDisplayValuesAreCut) {
    const std::string huge(10 * 1024 * 1024, 'v');
    std::vector<Field> fields{text("user", huge), display("error", huge)};
    // The first 1024 bytes are kept, and the mark gives the length before the cut: 10 * 1024 *
    // 1024 = 10485760. The mark comes on top of the 1024 bytes and, for a text value, stands
    // inside the closing quote, so the field stays well formed.
    const std::string cut = std::string(1024, 'v') + "\u2026(cut, 10485760 bytes)";
    EXPECT_EQ(format_line(at(2027, 1, 2, 0, 0, 0, 0), Level::Error, "brisvale_launcher_lib::commands::auth", "m",
                          fields),
              "2027-01-02T00:00:00.000000Z ERROR brisvale_launcher_lib::commands::auth: m user=\"" + cut +
                  "\" error=" + cut + "\n");
}

}  // namespace
}  // namespace brisvale::log
