// The whole pipeline into daily files, driven by a fake clock across midnight UTC.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "lib/log/file_pipeline.h"
#include "support/read_file.h"
#include "support/temp_dir.h"

namespace brisvale::log {
namespace {

using namespace std::chrono;

// A clock the tests set by hand. The time is atomic, so another thread may read it while a test
// moves it.
struct FakeClock {
    std::atomic<system_clock::time_point> now;
    Clock as_clock() {
        // Captures this, so the FakeClock must outlive whatever holds the returned clock. The
        // tests declare it before the pipeline, which is therefore destroyed first.
        return [this] { return now.load(); };
    }
};

TEST(FilePipeline, FirstEventAfterMidnightOpensTheNewDaysFile) {
    TempDir dir;
    FakeClock clock;
    // The last microsecond of the day, so the next step crosses the day, month and year at once.
    clock.now = sys_days{year{2026} / 12 / 31} + hours{23} + minutes{59} + seconds{59} + microseconds{999'999};
    auto built = make_file_pipeline(dir.path(), Filter::default_filter(), clock.as_clock());
    ASSERT_TRUE(built.ok()) << built.error();
    auto& p = *built.value();
    p.emit(Level::Info, "brisvale_launcher_lib", "last of the year", {});
    // Waits before the clock moves, so that the first event is dealt with under the old date.
    p.wait_idle();
    clock.now = sys_days{year{2027} / 1 / 1};
    p.emit(Level::Info, "brisvale_launcher_lib", "first of the year", {});
    p.wait_idle();
    EXPECT_EQ(test::read_file(dir.path() / "launcher.2026-12-31.log"),
              "2026-12-31T23:59:59.999999Z  INFO brisvale_launcher_lib: last of the year\n");
    EXPECT_EQ(test::read_file(dir.path() / "launcher.2027-01-01.log"),
              "2027-01-01T00:00:00.000000Z  INFO brisvale_launcher_lib: first of the year\n");
}

TEST(FilePipeline, OpenFailureIsReturnedNotFatal) {
    TempDir dir;
    // A plain file stands where the folder should be, so a path beneath it fails with ENOTDIR,
    // which is 20 on Linux.
    dir.write("blocker", "x");
    FakeClock clock;
    clock.now = sys_days{year{2026} / 12 / 17};
    auto built = make_file_pipeline(dir.path() / "blocker", Filter::default_filter(), clock.as_clock());
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("os error 20"), std::string::npos) << built.error();
}

}  // namespace
}  // namespace brisvale::log
