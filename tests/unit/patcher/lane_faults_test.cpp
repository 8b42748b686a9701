// Faults around the patcher's threads that no mirror or disk can cause: a thread that cannot be
// started, a worker that throws, and a download failure with no memory left to report it. Each
// must end as an answer, never by ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/patcher/download_lanes.h"
#include "commands/patcher/run_on_threads.h"
#include "support/temp_dir.h"
#include "support/wait.h"

// Allocations that fail on demand, through operator new on the threads a test picks. The
// replacement holds for this whole test program; until a test refuses, it only allocates, with
// malloc, which is what the standard library's operator delete gives back to.
namespace {
enum class Refuse { Nowhere, OnThatThreadAfterAllowance, EverywhereButThatThread };
std::atomic<Refuse> g_refuse{Refuse::Nowhere};
std::thread::id g_that_thread;
std::atomic<int> g_allowance{0};
std::atomic<unsigned> g_refused{0};
}  // namespace

void* operator new(std::size_t size) {
    const Refuse mode = g_refuse.load();
    if (mode != Refuse::Nowhere) {
        const bool that_thread = std::this_thread::get_id() == g_that_thread;
        const bool refuse =
            mode == Refuse::EverywhereButThatThread ? !that_thread : that_thread && g_allowance.fetch_sub(1) <= 0;
        if (refuse) {
            g_refused.fetch_add(1);
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace brisvale::patcher {
namespace {

namespace fs = std::filesystem;

// Refuses allocations, as `mode` says, for its lifetime; "that thread" is the one making it.
class RefusedAllocations {
public:
    explicit RefusedAllocations(Refuse mode, int allowance = 0) {
        g_that_thread = std::this_thread::get_id();
        g_allowance.store(allowance);
        g_refused.store(0);
        g_refuse.store(mode);
    }
    ~RefusedAllocations() { g_refuse.store(Refuse::Nowhere); }
    static unsigned refused() { return g_refused.load(); }
};

// Work items taken from a shared counter, allocating nothing.
struct Items {
    explicit Items(std::size_t n) : done(n) {}
    void operator()() {
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= done.size()) return;
            done[k].store(true);
        }
    }
    bool all_done() const {
        for (const auto& d : done) {
            if (!d.load()) return false;
        }
        return true;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::atomic<bool>> done;
};

struct StartCase {
    const char* name;
    int allowance;  // allocations the calling thread may make before they fail
};

class RunOnThreadsStarts : public ::testing::TestWithParam<StartCase> {};

// Making room for the threads, the first thread or the second one fails for want of memory: the
// threads that did start, and the calling one, do all the work, and nothing is thrown.
TEST_P(RunOnThreadsStarts, AThreadThatCannotBeStartedLeavesItsShareToTheOthers) {
    Items items(1000);
    bool threw = false;
    unsigned refused = 0;
    {
        RefusedAllocations refusing(Refuse::OnThatThreadAfterAllowance, GetParam().allowance);
        try {
            run_on_threads(4, std::ref(items));
        } catch (...) {
            threw = true;
        }
        refused = RefusedAllocations::refused();
    }
    EXPECT_FALSE(threw);
    EXPECT_GT(refused, 0u);
    EXPECT_TRUE(items.all_done());
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOnThreadsStarts,
                         ::testing::Values(StartCase{"no_room_for_threads", 0}, StartCase{"first_thread", 1},
                                           StartCase{"second_thread", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A worker that throws on another thread: every thread is waited for, the others finish the
// work, and the exception is thrown again on the calling thread.
TEST(RunOnThreads, AnExceptionLeavingAWorkerIsThrownOnTheCallingThreadOnceAllHaveEnded) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> thrown{false};
    Items items(1000);
    auto worker = [&] {
        if (std::this_thread::get_id() != caller && !thrown.exchange(true)) throw std::bad_alloc();
        items();
    };
    EXPECT_THROW(run_on_threads(4, worker), std::bad_alloc);
    EXPECT_TRUE(thrown.load());
    EXPECT_TRUE(items.all_done());
}

class DownloadLanes : public ::testing::Test {
protected:
    DownloadLanes() {
        for (int i = 0; i < 6; ++i) {
            plan_.push_back(
                PlanEntry{ManifestFile{"Data/file" + std::to_string(i), 1, "", "", "", ""}, PatchAction::Download});
        }
    }

    TempDir dir_;
    fs::path root_ = fs::canonical(dir_.path());
    Plan plan_;
    DownloadContext ctx_{nullptr, std::make_shared<PatchProgressState>(0), nullptr, std::make_shared<RunControl>()};
};

// Every lane but the calling one runs out of memory, down to the words of its failure: the files
// they took fail under a fixed text, which is the answer, and every lane has ended.
TEST_F(DownloadLanes, AFailureWithNoMemoryLeftToReportItIsStillTheAnswer) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<unsigned> calls{0};
    FileTask task = [&](const ManifestFile&, const fs::path&, const DownloadContext&) -> DownloadStatus {
        calls.fetch_add(1);
        // The calling lane's download waits until another lane has met the fault, so that the
        // fault is met whichever files the lanes take.
        if (std::this_thread::get_id() == caller) {
            test::wait_until([] { return RefusedAllocations::refused() > 0; }, std::chrono::seconds(30));
        }
        return ok_unit;
    };

    std::optional<Status<PatchError>> answer;
    unsigned refused = 0;
    {
        RefusedAllocations refusing(Refuse::EverywhereButThatThread);
        answer.emplace(download_planned(plan_, root_, ctx_, 3, task));
        refused = RefusedAllocations::refused();
    }

    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error().message(),
              "couldn't write to install folder: worker panicked: out of memory while reporting a failure");
    EXPECT_GT(refused, 0u);
    EXPECT_LT(calls.load(), plan_.size());
}

// A download that throws with memory to spare fails like any other, in plan order.
TEST_F(DownloadLanes, ADownloadThatThrowsFailsInPlanOrder) {
    FileTask task = [&](const ManifestFile& file, const fs::path&, const DownloadContext&) -> DownloadStatus {
        if (file.path == "Data/file3") throw std::runtime_error("library fault");
        return ok_unit;
    };
    auto answer = download_planned(plan_, root_, ctx_, 3, task);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message(), "couldn't write to install folder: worker panicked: library fault");
}

}  // namespace
}  // namespace brisvale::patcher
