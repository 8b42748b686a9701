// The queue between emitting threads and the writer: order, filtering, and dropping the newest
// line when full without ever waiting for the writer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "lib/log/pipeline.h"

namespace brisvale::log {
namespace {

using namespace std::chrono;

struct Collected {
    std::mutex m;
    std::vector<std::string> lines;
    void add(const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(l);
    }
};

system_clock::time_point fixed_time() { return sys_days{year{2026} / 12 / 17} + hours{3} + microseconds{5}; }

TEST(Pipeline, FiltersFormatsAndKeepsOrder) {
    Collected out;
    Pipeline p(Filter::default_filter(), fixed_time, [&](const std::string& l) { out.add(l); });
    EXPECT_TRUE(p.emit(Level::Debug, "brisvale_launcher_lib::commands::launch", "one", {}));
    EXPECT_FALSE(p.emit(Level::Debug, "other_crate", "dropped by filter", {}));
    std::vector<Field> f{number("n", 2)};
    EXPECT_TRUE(p.emit(Level::Info, "other_crate", "two", f));
    p.wait_idle();
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0], "2026-12-17T03:00:00.000005Z DEBUG brisvale_launcher_lib::commands::launch: one\n");
    EXPECT_EQ(out.lines[1], "2026-12-17T03:00:00.000005Z  INFO other_crate: two n=2\n");
}

TEST(Pipeline, FullQueueDropsTheNewLineWithoutWaiting) {
    ASSERT_EQ(kQueueCapacity, 128'000u);
    Collected out;
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    bool first = true;
    Pipeline p(Filter::default_filter(), fixed_time, [&](const std::string& l) {
        if (first) {
            first = false;
            entered.set_value();
            released.wait();  // the writer is stuck on the file
        }
        out.add(l);
    });
    ASSERT_TRUE(p.try_push("held\n"));
    entered.get_future().wait();
    // The writer holds one line; the queue now takes exactly its capacity, then refuses.
    for (std::size_t i = 0; i < kQueueCapacity; ++i) ASSERT_TRUE(p.try_push(std::to_string(i) + "\n")) << i;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.try_push("overflow\n"));
    EXPECT_FALSE(p.emit(Level::Error, "brisvale_launcher_lib", "also dropped", {}));
    release.set_value();
    p.wait_idle();
    ASSERT_EQ(out.lines.size(), kQueueCapacity + 1);
    EXPECT_EQ(out.lines.front(), "held\n");
    EXPECT_EQ(out.lines[1], "0\n");
    EXPECT_EQ(out.lines.back(), std::to_string(kQueueCapacity - 1) + "\n");
    // Room again once the writer has caught up.
    EXPECT_TRUE(p.try_push("after\n"));
    p.wait_idle();
    EXPECT_EQ(out.lines.back(), "after\n");
}

TEST(Pipeline, DestroyingWritesWhatIsQueued) {
    Collected out;
    {
        Pipeline p(
            Filter::default_filter(), fixed_time, [&](const std::string& l) { out.add(l); }, 10);
        for (int i = 0; i < 5; ++i) p.try_push("x\n");
    }
    EXPECT_EQ(out.lines.size(), 5u);
}

}  // namespace
}  // namespace brisvale::log
