#include "lib/install_folder_guard.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/case_name.h"
#include "support/folder_holder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"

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
        auto refused = InstallFolderGuard::claim(dir.path(), FolderWork::Patch, std::chrono::milliseconds(0));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().holder, holder);
    }
    EXPECT_STREQ(already_running_text(FolderWork::Patch),
                 "a patch operation is already running for this install folder");
    EXPECT_STREQ(already_running_text(FolderWork::ClientInstall),
                 "a client install is already running for this install folder");
    EXPECT_STREQ(already_running_text(FolderWork::HdSwitch), "an HD switch is already running for this install folder");
}

// Two launchers: the same refusals as within one, whichever of them holds the folder. Here the
// test holds a folder for a patch run and another process claims one for an install, or the
// other process holds one for an install and the test claims one for a patch run.
struct ProcessCase {
    const char* name;
    const char* held;     // under the test's folder
    const char* claimed;  // under the test's folder
    bool other_holds;
    bool refused;
};

class InstallFolderClaimsAcrossProcesses : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(InstallFolderClaimsAcrossProcesses, SecondClaim) {
    TempDir dir;
    fs::create_directories(dir.path() / "x/sub");
    fs::create_directories(dir.path() / "y");
    fs::create_directory_symlink(dir.path() / "x", dir.path() / "link-to-x");
    const ProcessCase& c = GetParam();

    if (c.other_holds) {
        test::FolderHolder other(dir.path() / c.held, "install");
        ASSERT_EQ(other.outcome(), "held");
        auto second = InstallFolderGuard::claim(dir.path() / c.claimed, FolderWork::Patch);
        EXPECT_EQ(!second.ok(), c.refused);
        if (!second.ok()) {
            EXPECT_EQ(second.error().holder, FolderWork::ClientInstall);
            EXPECT_EQ(second.error().errnum, 0);
        }
    } else {
        auto held = InstallFolderGuard::claim(dir.path() / c.held, FolderWork::Patch);
        ASSERT_TRUE(held.ok());
        EXPECT_EQ(test::claim_from_another_process(dir.path() / c.claimed, "install"),
                  c.refused ? "refused patch" : "held");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallFolderClaimsAcrossProcesses,
                         ::testing::Values(ProcessCase{"same_folder", "x", "x", false, true},
                                           ProcessCase{"through_a_link", "x", "link-to-x", false, true},
                                           ProcessCase{"folder_inside", "x", "x/sub", false, true},
                                           ProcessCase{"folder_around", "x/sub", "x", false, true},
                                           ProcessCase{"folder_beside", "x", "y", false, false},
                                           ProcessCase{"other_holds_same_folder", "x", "x", true, true},
                                           ProcessCase{"other_holds_through_a_link", "link-to-x", "x", true, true},
                                           ProcessCase{"other_holds_folder_around", "x", "x/sub", true, true},
                                           ProcessCase{"other_holds_folder_inside", "x/sub", "link-to-x", true, true},
                                           ProcessCase{"other_holds_folder_beside", "y", "x", true, false}),
                         test::RowName{});

// Another launcher's hold names its kind, and ends with its process, also when that process is
// killed without a chance to let go.
TEST(InstallFolderGuard, AnotherProcessNamesItsWorkAndItsHoldEndsWithIt) {
    TempDir dir;
    const struct {
        const char* word;
        FolderWork work;
    } kinds[] = {{"patch", FolderWork::Patch}, {"install", FolderWork::ClientInstall}, {"hd", FolderWork::HdSwitch}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.word);
        test::FolderHolder other(dir.path(), kind.word);
        ASSERT_EQ(other.outcome(), "held");
        auto refused = InstallFolderGuard::claim(dir.path(), FolderWork::Patch, std::chrono::milliseconds(0));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().holder, kind.work);
        other.kill();
        EXPECT_TRUE(InstallFolderGuard::claim(dir.path(), FolderWork::Patch).ok());
    }
}

// The HD switch and the HD status hold a folder for a moment on the window's thread: a claim
// that meets such a hold, in this launcher or another, waits for it to end instead of being
// refused; only a hold longer than the wait is refused, with the switch's words.
TEST(InstallFolderGuard, AMomentaryHdHoldIsWaitedFor) {
    TempDir dir;
    using std::chrono::milliseconds;
    {
        std::atomic<bool> holding{false};
        std::thread status([&] {
            auto held = InstallFolderGuard::claim(dir.path(), FolderWork::HdSwitch);
            holding.store(held.ok());
            std::this_thread::sleep_for(milliseconds(150));
        });
        ASSERT_TRUE(test::wait_until([&] { return holding.load(); }));
        auto run = InstallFolderGuard::claim(dir.path(), FolderWork::Patch);
        status.join();
        EXPECT_TRUE(run.ok()) << "refused for a switch in this launcher";
    }
    {
        test::FolderHolder other(dir.path(), "hd", milliseconds(150));
        ASSERT_EQ(other.outcome(), "held");
        auto install = InstallFolderGuard::claim(dir.path(), FolderWork::ClientInstall);
        EXPECT_TRUE(install.ok()) << "refused for a switch in another launcher";
    }
    {
        test::FolderHolder other(dir.path(), "hd");
        ASSERT_EQ(other.outcome(), "held");
        const auto start = std::chrono::steady_clock::now();
        auto run = InstallFolderGuard::claim(dir.path(), FolderWork::Patch, milliseconds(100));
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error().holder, FolderWork::HdSwitch);
        EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
    }
}

// The locks lie in the user's runtime folder, in folders of the user alone, where every launcher
// of the user finds them. One that others could write is not used: the private folder in the
// user's cache folder takes its place.
TEST(InstallFolderGuard, TheLocksLieInTheUsersRuntimeFolder) {
    TempDir runtime;
    TempDir dir;
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    const fs::path locks = runtime.path() / "com.brisvale.launcher" / "install-folders";
    {
        auto held = InstallFolderGuard::claim(dir.path(), FolderWork::Patch);
        ASSERT_TRUE(held.ok());
        EXPECT_EQ(fs::status(locks.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(locks).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(fs::is_empty(locks));
        EXPECT_EQ(test::claim_from_another_process(dir.path(), "install"), "refused patch");
    }
    fs::remove_all(locks);
    fs::permissions(locks.parent_path(), fs::perms::all);
    auto held = InstallFolderGuard::claim(dir.path(), FolderWork::Patch);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(fs::exists(locks));
    EXPECT_EQ(test::claim_from_another_process(dir.path(), "install"), "refused patch");
}

// Without a runtime folder the locks lie in the user's cache folder ($XDG_CACHE_HOME when it is
// an absolute path, else ~/.cache), which only the user can make, and every launcher of the user
// finds them there.
struct CacheCase {
    const char* name;
    const char* cache_home;  // nullptr: unset
    bool absolute;           // cache_home under the test's folder, else as it stands (relative)
    const char* locks;       // under the test's folder
};

class InstallFolderLocksWithoutRuntimeFolder : public ::testing::TestWithParam<CacheCase> {};

TEST_P(InstallFolderLocksWithoutRuntimeFolder, LieInTheUsersCacheFolder) {
    const CacheCase& c = GetParam();
    TempDir scratch;
    TempDir dir;
    const std::string cache_home = c.cache_home && c.absolute ? (scratch.path() / c.cache_home).string()
                                   : c.cache_home             ? std::string(c.cache_home)
                                                              : std::string();
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", c.cache_home ? cache_home.c_str() : nullptr);
    ScopedEnv home("HOME", (scratch.path() / "home").string());

    auto held = InstallFolderGuard::claim(dir.path(), FolderWork::Patch);
    ASSERT_TRUE(held.ok());
    const fs::path locks = scratch.path() / c.locks;
    ASSERT_TRUE(fs::is_directory(locks)) << locks;
    EXPECT_EQ(fs::symlink_status(locks.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::symlink_status(locks).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::is_empty(locks));
    EXPECT_EQ(test::claim_from_another_process(dir.path(), "install"), "refused patch");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallFolderLocksWithoutRuntimeFolder,
    ::testing::Values(CacheCase{"cache_home", "cache", true, "cache/com.brisvale.launcher/install-folders"},
                      CacheCase{"no_cache_home", nullptr, false, "home/.cache/com.brisvale.launcher/install-folders"},
                      CacheCase{"relative_cache_home", "cache", false,
                                "home/.cache/com.brisvale.launcher/install-folders"}),
    test::RowName{});

// In a user namespace of its own, the process keeps its user and group (without a mapping it
// could create no file, the guard's lock files included).
bool map_own_ids(uid_t uid, gid_t gid) {
    auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        return ::close(fd) == 0 && written;
    };
    return put("/proc/self/setgroups", "deny") &&
           put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// Runs `body` in a child process with a mount namespace of its own (root, or an unprivileged user
// namespace), so that what it mounts leaves the test's view of the file system as it is. Answers
// the child's exit code: `body`'s answer, or kNoNamespace where no such namespace can be made.
constexpr int kNoNamespace = 99;
int in_own_mount_namespace(const std::function<int()>& body) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const bool own_namespace =
            ::unshare(CLONE_NEWNS) == 0 || (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && map_own_ids(uid, gid));
        if (!own_namespace || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoNamespace);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Where the locks once lay without a runtime folder, /tmp/com.brisvale.launcher-<uid>, any local
// user can make the folder first, as theirs or as a link, and so blocked every install of ours.
// Nothing of that name is used any more. The /tmp of a mount namespace of its own (made in a
// child, as for the bind mount below) lets the test make that folder without touching the real
// /tmp.
TEST(InstallFolderGuard, AFolderOfAGuessableNameInTmpBlocksNothing) {
    enum Outcome { kClaimed = 0, kBlocked = 1 };
    const int outcome = in_own_mount_namespace([] {
        if (::mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) != 0) return kNoNamespace;
        const fs::path guessed = "/tmp/com.brisvale.launcher-" + std::to_string(::geteuid());
        std::error_code ec;
        fs::create_directories("/tmp/install", ec);
        fs::create_directories("/tmp/elsewhere", ec);
        ::setenv("HOME", "/tmp/home", 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        // A second claim in this process meets the first as another launcher's would (the locks
        // belong to the open files). No helper program is started: this /tmp hides the build
        // folder where that lies under the real /tmp.
        auto claimed = [] {
            auto held = InstallFolderGuard::claim("/tmp/install", FolderWork::Patch);
            if (!held.ok()) return false;
            auto second = InstallFolderGuard::claim("/tmp/install", FolderWork::ClientInstall);
            return !second.ok() && second.error().holder == FolderWork::Patch;
        };
        // Another user's folder (or, where we may not give it away, one open to everybody).
        if (::mkdir(guessed.c_str(), 0755) != 0) return kNoNamespace;
        if (::chown(guessed.c_str(), 65534, 65534) != 0) ::chmod(guessed.c_str(), 0777);
        const bool past_their_folder = claimed();
        ::rmdir(guessed.c_str());
        if (::symlink("/tmp/elsewhere", guessed.c_str()) != 0) return kNoNamespace;
        const bool past_a_link = claimed();
        return past_their_folder && past_a_link ? int(kClaimed) : int(kBlocked);
    });
    if (outcome == kNoNamespace) GTEST_SKIP() << "no mount namespace for a /tmp of its own here";
    EXPECT_EQ(outcome, kClaimed);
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

    enum Outcome { kRefused = 0, kAllowed = 1 };
    const int outcome = in_own_mount_namespace([&] {
        if (::mount(real.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) return kNoNamespace;
        auto held = InstallFolderGuard::claim(real / "sub", FolderWork::Patch);
        if (!held.ok()) return kNoNamespace;
        const bool same = !InstallFolderGuard::claim(mounted / "sub", FolderWork::Patch).ok();
        const bool around = !InstallFolderGuard::claim(mounted, FolderWork::Patch).ok();
        return same && around ? int(kRefused) : int(kAllowed);
    });
    if (outcome == kNoNamespace) GTEST_SKIP() << "no mount namespace for a bind mount here";
    EXPECT_EQ(outcome, kRefused);
}

}  // namespace
}  // namespace brisvale
