// The walk over WTF at the limits of the process that runs it: a tree deeper than a worker
// thread's stack holds frames for, and fewer descriptors than the tree has levels. Each case runs
// in a child process, so that a crash or a lowered limit harms only it.
#include <pthread.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "deep_tree.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "zip_directory.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;
using testing_tree::DeepTree;

// The launcher's tasks run on threads of their own; this one has a small stack, so that a walk
// whose frames grow with the depth overflows it at a depth that is cheap to build.
constexpr std::size_t kThreadStack = 256 * 1024;

std::string backup_on_a_small_stack(const std::string& install, const std::string& out) {
    struct Call {
        std::string install, out, answer;
    } call{install, out, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    pthread_t thread;
    const auto body = [](void* arg) -> void* {
        auto* c = static_cast<Call*>(arg);
        auto r = write_wtf_zip(c->install, c->out);
        c->answer = r.ok() ? "packed " + std::to_string(r->files_zipped) : r.error().message();
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &call) != 0) return "no thread";
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return call.answer;
}

struct WalkLimit {
    const char* name;
    int depth;
    rlim_t open_files;  // the descriptors the child may hold
    bool runs_out;      // else the whole tree is packed
};

class WalkAtItsLimits : public ::testing::TestWithParam<WalkLimit> {};

TEST_P(WalkAtItsLimits, PacksTheBottomFileOrFailsNamingWhy) {
    const WalkLimit& c = GetParam();
    rlimit open_files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &open_files), 0);
    if (open_files.rlim_max < c.open_files)
        GTEST_SKIP() << "the system allows only " << open_files.rlim_max << " open files";
    TempDir dir;
    const fs::path install = fs::canonical(dir.path());
    const DeepTree tree(install, c.depth);
    const std::string out = (install / "wtf.zip").string();

    const std::string answer = test::run_in_child([&] {
        rlimit lowered{c.open_files, open_files.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return std::string("setrlimit failed");
        return backup_on_a_small_stack(install.string(), out);
    });

    if (c.runs_out) {
        // Some folder of the chain, named by its full path, for want of descriptors.
        EXPECT_TRUE(answer.starts_with("i/o error: " + (install / "WTF/d/d/d").string())) << answer;
        EXPECT_TRUE(answer.ends_with("/d: Too many open files (os error 24)")) << answer;
        return;
    }
    ASSERT_EQ(answer, "packed 1");
    const auto entries = testing_zip::read_central_directory(dir.read("wtf.zip"));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(c.depth) + 2);
    EXPECT_EQ(entries.back().name, tree.bottom_entry());
}

INSTANTIATE_TEST_SUITE_P(Limits, WalkAtItsLimits,
                         ::testing::Values(WalkLimit{"TwoThousandLevels", 2000, 2200, false},
                                           WalkLimit{"FewerDescriptorsThanLevels", 200, 64, true}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::backup
