#include "lib/install_folder_guard.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

TEST(InstallFolderGuard, OneHolderPerFolderUntilItEnds) {
    TempDir dir;
    const fs::path a = dir.path() / "a";
    const fs::path b = dir.path() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    {
        auto first = InstallFolderGuard::claim(a, FolderWork::Patch);
        ASSERT_TRUE(first.ok());
        EXPECT_FALSE(InstallFolderGuard::claim(a, FolderWork::Patch).ok());
        auto other = InstallFolderGuard::claim(b, FolderWork::Patch);
        EXPECT_TRUE(other.ok());

        // Moving the guard keeps the folder held; only the last holder's end frees it.
        std::optional<InstallFolderGuard> moved(std::move(first).value());
        EXPECT_FALSE(InstallFolderGuard::claim(a, FolderWork::Patch).ok());
    }
    EXPECT_TRUE(InstallFolderGuard::claim(a, FolderWork::Patch).ok());
    EXPECT_TRUE(InstallFolderGuard::claim(b, FolderWork::Patch).ok());
}

// Which second claims meet the held folder: by what the folders are, not how they are spelt.
struct ClaimCase {
    const char* name;
    const char* held;     // under the test's folder
    const char* claimed;  // under the test's folder
    bool refused;
};

class InstallFolderClaims : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(InstallFolderClaims, SecondClaim) {
    TempDir dir;
    fs::create_directories(dir.path() / "x/sub/deeper");
    fs::create_directories(dir.path() / "y");
    fs::create_directory_symlink(dir.path() / "x", dir.path() / "link-to-x");
    fs::create_directory_symlink(dir.path() / "x/sub", dir.path() / "link-to-sub");
    const ClaimCase& c = GetParam();

    auto held = InstallFolderGuard::claim(dir.path() / c.held, FolderWork::Patch);
    ASSERT_TRUE(held.ok());
    auto second = InstallFolderGuard::claim(dir.path() / c.claimed, FolderWork::ClientInstall);
    EXPECT_EQ(!second.ok(), c.refused);
    if (!second.ok()) {
        EXPECT_EQ(second.error().holder, FolderWork::Patch);
        EXPECT_EQ(second.error().errnum, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallFolderClaims,
    ::testing::Values(ClaimCase{"same_path", "x", "x", true}, ClaimCase{"other_spelling", "x", "x/./sub/..", true},
                      ClaimCase{"link_to_it", "x", "link-to-x", true},
                      ClaimCase{"held_through_a_link", "link-to-x", "x", true},
                      ClaimCase{"folder_inside", "x", "x/sub", true},
                      ClaimCase{"folder_deep_inside_through_a_link", "x", "link-to-sub/deeper", true},
                      ClaimCase{"folder_around", "x/sub/deeper", "x", true},
                      ClaimCase{"folder_around_through_a_link", "x/sub", "link-to-x", true},
                      ClaimCase{"folder_beside", "x", "y", false},
                      ClaimCase{"folder_beside_one_held_through_a_link", "link-to-sub", "y", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallFolderGuard, TheHolderDecidesTheWordsOfTheRefusal) {
    TempDir dir;
    for (FolderWork holder : {FolderWork::Patch, FolderWork::ClientInstall, FolderWork::HdSwitch}) {
        auto held = InstallFolderGuard::claim(dir.path(), holder);
        ASSERT_TRUE(held.ok());
        auto refused = InstallFolderGuard::claim(dir.path(), FolderWork::Patch);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().holder, holder);
    }
    EXPECT_STREQ(already_running_text(FolderWork::Patch),
                 "a patch operation is already running for this install folder");
    EXPECT_STREQ(already_running_text(FolderWork::ClientInstall),
                 "a client install is already running for this install folder");
    EXPECT_STREQ(already_running_text(FolderWork::HdSwitch), "an HD switch is already running for this install folder");
}

TEST(InstallFolderGuard, AFolderThatCannotBeLookedAtIsNotClaimed) {
    TempDir dir;
    dir.write("file", "not a folder");
    auto missing = InstallFolderGuard::claim(dir.path() / "none", FolderWork::Patch);
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().holder.has_value());
    EXPECT_EQ(missing.error().errnum, ENOENT);
    auto file = InstallFolderGuard::claim(dir.path() / "file", FolderWork::Patch);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().errnum, ENOTDIR);
}

// A bind mount is a second spelling that no resolving of links makes the same text. It needs a
// mount namespace of its own (root, or an unprivileged user namespace), made in a child process
// so that the test's own view of the file system stays as it is.
TEST(InstallFolderGuard, ABindMountOfAHeldFolderIsTheSameFolder) {
    TempDir dir;
    const fs::path real = dir.path() / "real";
    const fs::path mounted = dir.path() / "mounted";
    fs::create_directories(real / "sub");
    fs::create_directories(mounted);

    enum Outcome { kRefused = 0, kAllowed = 1, kNoMount = 2 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool own_namespace = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (!own_namespace || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(real.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(kNoMount);
        }
        auto held = InstallFolderGuard::claim(real / "sub", FolderWork::Patch);
        if (!held.ok()) ::_exit(kNoMount);
        const bool same = !InstallFolderGuard::claim(mounted / "sub", FolderWork::Patch).ok();
        const bool around = !InstallFolderGuard::claim(mounted, FolderWork::Patch).ok();
        ::_exit(same && around ? kRefused : kAllowed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoMount) GTEST_SKIP() << "no mount namespace for a bind mount here";
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
}

}  // namespace
}  // namespace brisvale
