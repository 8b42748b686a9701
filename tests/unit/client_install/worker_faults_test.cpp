// Faults around the extraction's threads that no archive or disk can cause: a thread that cannot
// be started, and a failure with no memory left to report it. Either must end as an answer, never
// by ending the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

#include "commands/client_install/entry_file.h"
#include "commands/client_install/extract_progress.h"
#include "commands/client_install/extract_workers.h"
#include "support/noise.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/zip_maker.h"

// Allocations that fail on demand: while refusing, every allocation through operator new on any
// thread but the one that started refusing throws std::bad_alloc. The replacement holds for this
// whole test program; until a test refuses, it only allocates, with malloc, which is what the
// standard library's operator delete gives back to.
namespace {
std::atomic<bool> g_refusing{false};
std::atomic<unsigned> g_refused{0};
std::thread::id g_allowed;
}  // namespace

void* operator new(std::size_t size) {
    if (g_refusing.load() && std::this_thread::get_id() != g_allowed) {
        g_refused.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::compressible_text;
using test::make_zip;
using test::ZipEntry;

class RefusedAllocations {
public:
    RefusedAllocations() {
        g_allowed = std::this_thread::get_id();
        g_refused.store(0);
        g_refusing.store(true);
    }
    ~RefusedAllocations() { g_refusing.store(false); }
    static unsigned refused() { return g_refused.load(); }
};

class WorkerFaults : public ::testing::Test {
protected:
    // Four files of 2 MiB, in archive order from the largest, so that job k is entry k.
    WorkerFaults() {
        fs::create_directories(install_);
        for (unsigned i = 0; i < 4; ++i)
            entries_.push_back({"file" + std::to_string(i), compressible_text((2 << 20) - i, i)});
        archive_ = dir_.write("client.zip", make_zip(entries_));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const fs::path target = install_ / entries_[i].name;
            jobs_.push_back(FileJob{i, entries_[i].name, target, target, entries_[i].data.size()});
            total_ += entries_[i].data.size();
        }
    }

    // Each file is either absent or complete, and no staging file is left.
    void expect_absent_or_complete() const {
        for (const auto& e : entries_) {
            SCOPED_TRACE(e.name);
            if (fs::exists(install_ / e.name)) {
                EXPECT_TRUE(dir_.read("install/" + e.name) == e.data);
            }
            EXPECT_FALSE(fs::exists(staging_path(install_ / e.name)));
        }
    }

    TempDir dir_;
    fs::path install_ = dir_.path() / "install";
    std::vector<ZipEntry> entries_;
    fs::path archive_;
    std::vector<FileJob> jobs_;
    std::uint64_t total_ = 0;
    test::RecordingApp app_;
};

// Starting the second thread fails for want of memory while the first one runs: the threads that
// did start, and the calling one, write everything.
TEST_F(WorkerFaults, AThreadThatCannotBeStartedLeavesItsShareToTheOthers) {
    auto reader = zip::ZipReader::open(archive_);
    ASSERT_TRUE(reader.ok());
    SharedProgress progress(app_, total_, std::chrono::milliseconds(0));
    unsigned starts = 0;
    StartThread start = [&](std::function<void()> work) {
        if (++starts == 2) throw std::bad_alloc();
        return std::thread(std::move(work));
    };

    auto failed = write_file_entries(reader.value(), jobs_, progress, 4, start);

    EXPECT_FALSE(failed) << failed->message();
    EXPECT_EQ(starts, 2u);
    for (const auto& e : entries_) EXPECT_TRUE(dir_.read("install/" + e.name) == e.data) << e.name;
}

// Every thread but the calling one runs out of memory, down to the text of its failure: the jobs
// they took fail under a fixed text, which is the answer; the calling thread's job before them
// is finished, and no file is left cut short.
TEST_F(WorkerFaults, AFailureWithNoMemoryLeftToReportItIsStillTheAnswer) {
    auto reader = zip::ZipReader::open(archive_);
    ASSERT_TRUE(reader.ok());
    SharedProgress progress(app_, total_, std::chrono::milliseconds(0));
    // The calling thread's first write waits until another thread has met the fault, so that the
    // fault is met whichever jobs the threads take.
    app_.on_event = [](std::string_view, const Json&) {
        test::wait_until([] { return RefusedAllocations::refused() > 0; }, std::chrono::seconds(30));
    };

    std::optional<ClientInstallError> failed;
    unsigned refused = 0;
    {
        RefusedAllocations refusing;
        failed = write_file_entries(reader.value(), jobs_, progress, 4);
        refused = RefusedAllocations::refused();
    }

    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), "filesystem error: extract task panicked: out of memory while reporting a failure");
    EXPECT_GT(refused, 0u);
    expect_absent_or_complete();
}

}  // namespace
}  // namespace brisvale::client_install
