// Restores and backups of one WTF never interleave: a restore has WTF to itself from start to end,
// so a second restore or a backup meanwhile is refused as busy instead of packing or swapping files
// in the middle of its commit; backups run side by side. The game's launch first puts right what a
// killed restore left, as the next restore or backup does; and an old file a commit kept is never
// swept while it is the only copy of its file.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "commands/launch/launch_game.h"
#include "commit_fixture.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/fake_wine.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;
using namespace testing_commit;
using test::FolderContents;

// What a restore, or a backup, is told while a restore runs.
std::string busy_text(const CommitFixture& wtf, const std::string& running = "a restore or backup") {
    return "i/o error: " + (fs::canonical(wtf.install()) / "WTF").string() + ": " + running + " of WTF is running";
}

template <typename R>
std::string outcome(const R& result) {
    return result.ok() ? std::string("ok") : result.error().message();
}

TEST(OneAtATime, ASecondRestoreDuringACommitIsRefusedAndWtfIsTheFirstArchiveWholly) {
    CommitFixture wtf;
    std::optional<std::string> second;
    auto first = restore_wtf(wtf.root(), wtf.archive().string(),
                             seams_for(Disk::Ordinary, [&](CommitStep step, std::size_t index) {
                                 if (step == CommitStep::NewFileIn && index == 1 && !second) {
                                     second = outcome(restore_wtf(wtf.root(), wtf.second_archive().string()));
                                 }
                             }));
    ASSERT_TRUE(first.ok()) << first.error().message();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, busy_text(wtf));
    EXPECT_EQ(wtf.now(), wtf.new_state());
}

// Two launchers (or two windows' commands) that restore at the same moment, each commit slowed at
// every step so that they would overlap: one is refused, or they take turns, and WTF is one of the
// two archives wholly.
TEST(OneAtATime, TwoRestoresStartedTogetherLeaveOneArchiveWholly) {
    CommitFixture wtf;
    const auto restore = [&](const fs::path& archive) {
        return [&wtf, archive] {
            return outcome(
                restore_wtf(wtf.root(), archive.string(), seams_for(Disk::Ordinary, [](CommitStep, std::size_t) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            })));
        };
    };
    test::WaitingChild first(restore(wtf.archive()));
    test::WaitingChild second(restore(wtf.second_archive()));
    std::string first_outcome;
    std::thread other([&] { first_outcome = first.run(std::chrono::seconds(20)); });
    std::string second_outcome = second.run(std::chrono::seconds(20));
    other.join();

    for (const std::string* o : {&first_outcome, &second_outcome}) {
        EXPECT_TRUE(*o == "ok" || *o == busy_text(wtf)) << *o;
    }
    ASSERT_TRUE(first_outcome == "ok" || second_outcome == "ok") << "at least one restore is done";
    const FolderContents now = wtf.now();
    if (first_outcome != "ok") {
        EXPECT_EQ(now, wtf.second_state());
    } else if (second_outcome != "ok") {
        EXPECT_EQ(now, wtf.new_state());
    } else {
        EXPECT_TRUE(now == wtf.new_state() || now == wtf.second_state())
            << "one archive wholly, whichever came last: " << ::testing::PrintToString(now);
    }
}

struct DuringACommit {
    std::string name;
    Disk disk;
    CommitStep step;
    std::size_t index;
};

class BackupDuringACommit : public ::testing::TestWithParam<DuringACommit> {};

// Without hard links the old file is moved aside before the new one goes in: a backup then would
// find no file at all at its name.
TEST_P(BackupDuringACommit, IsRefusedAsBusyAndWritesNoArchive) {
    const DuringACommit& row = GetParam();
    CommitFixture wtf;
    std::optional<std::string> backup;
    auto restored =
        restore_wtf(wtf.root(), wtf.archive().string(), seams_for(row.disk, [&](CommitStep step, std::size_t index) {
                        if (step == row.step && index == row.index && !backup) {
                            backup = outcome(write_wtf_zip(wtf.root(), wtf.backup().string()));
                        }
                    }));
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, busy_text(wtf, "a restore"));
    EXPECT_FALSE(fs::exists(wtf.backup()));
    EXPECT_EQ(wtf.now(), wtf.new_state());

    // Once the restore is done, backups are welcome again, and several at once.
    std::optional<std::string> inner;
    BackupHooks hooks;
    hooks.before_open = [&](const fs::path&) {
        if (!inner) inner = outcome(write_wtf_zip(wtf.root(), (wtf.backup().string() + ".inner")));
    };
    auto after = write_wtf_zip(wtf.root(), wtf.backup().string(), hooks);
    ASSERT_TRUE(after.ok()) << after.error().message();
    EXPECT_EQ(inner, "ok");
    EXPECT_EQ(archive_contents(wtf.backup()), CommitFixture::packed(wtf.new_state()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BackupDuringACommit,
    ::testing::Values(DuringACommit{"WithoutHardLinks_OldFileKept0", Disk::WithoutHardLinks, CommitStep::OldFileKept,
                                    0},
                      DuringACommit{"Ordinary_NewFileIn1", Disk::Ordinary, CommitStep::NewFileIn, 1},
                      DuringACommit{"Ordinary_OldFileRemoved2", Disk::Ordinary, CommitStep::OldFileRemoved, 2}),
    test::RowName());

// Play pressed while a restore swaps the files: the game would read half of each archive.
TEST(OneAtATime, TheGameIsNotStartedInTheMiddleOfARestore) {
    CommitFixture wtf;
    TempDir scratch;
    fs::copy_file(scratch.write("Wow.exe", "MZ"), wtf.install() / "Wow.exe");
    const fs::path wine_record = scratch.path() / "wine-record.txt";
    ScopedEnv wine("WINE", test::fake_wine().string());
    ScopedEnv record("FAKE_WINE_LOG", wine_record.string());
    auto app = std::make_shared<test::RecordingApp>();
    std::optional<std::string> launched;
    auto restored = restore_wtf(wtf.root(), wtf.archive().string(),
                                seams_for(Disk::Ordinary, [&](CommitStep step, std::size_t index) {
                                    if (step == CommitStep::NewFileIn && index == 1 && !launched) {
                                        launched = outcome(launch::launch_game(wtf.root(), {}, app));
                                    }
                                }));
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    EXPECT_EQ(launched, "couldn't start Wow.exe: " + (fs::canonical(wtf.install()) / "WTF").string() +
                            ": a restore of WTF is running");
    EXPECT_EQ(app->count(), 0u);
    EXPECT_FALSE(fs::exists(wine_record)) << "the game never ran";
}

class LaunchAfterAKilledCommit : public ::testing::TestWithParam<DuringACommit> {};

// The player closed the window in the middle of a restore and presses Play in a new one: the game
// starts on WTF as it was before that restore, never on a mix, and with every file there.
TEST_P(LaunchAfterAKilledCommit, TheGameStartsOnWtfPutBackWhole) {
    const DuringACommit& row = GetParam();
    CommitFixture wtf;
    TempDir scratch;
    const fs::path exe = scratch.write("Wow.exe", "MZ");
    fs::copy_file(exe, wtf.install() / "Wow.exe");
    FolderContents expected = wtf.old_state();
    expected["Wow.exe"] = "MZ";
    ASSERT_TRUE(wtf.kill_restore_at(row.step, row.index, row.disk));

    ScopedEnv wine("WINE", test::fake_wine().string());
    ScopedEnv record("FAKE_WINE_LOG", (scratch.path() / "wine-record.txt").string());
    ScopedEnv seconds("FAKE_WINE_SECONDS", "0");
    auto app = std::make_shared<test::RecordingApp>();
    auto started = launch::launch_game(wtf.root(), {}, app);
    ASSERT_TRUE(started.ok()) << started.error().message();
    EXPECT_EQ(wtf.now(), expected);
    EXPECT_TRUE(app->wait_for(0).has_value()) << "the game ran and ended";
}

INSTANTIATE_TEST_SUITE_P(Steps, LaunchAfterAKilledCommit,
                         ::testing::Values(DuringACommit{"WithoutHardLinks_OldFileKept1", Disk::WithoutHardLinks,
                                                         CommitStep::OldFileKept, 1},
                                           DuringACommit{"Ordinary_NewFileIn2", Disk::Ordinary, CommitStep::NewFileIn,
                                                         2}),
                         test::RowName());

// A killed commit that cannot be put right (a folder the player made immutable) fails the next
// command with the path and why, rather than packing or restoring over a mixed WTF; once the
// folder can be changed again, the next command puts it right.
TEST(KilledCommitThatCannotBePutRight, FailsTheNextCommandNamingThePath) {
    CommitFixture wtf;
    ASSERT_TRUE(wtf.kill_restore_at(CommitStep::OldFileKept, 1, Disk::WithoutHardLinks));
    const fs::path account = wtf.install() / "WTF/Account";
    if (std::system(("chattr +i '" + account.string() + "' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "chattr +i is not available on this file system";
    }
    auto backup = write_wtf_zip(wtf.root(), wtf.backup().string());
    auto restore = restore_wtf(wtf.root(), wtf.other_archive().string());
    if (std::system(("chattr -i '" + account.string() + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i failed";

    const std::string start = "i/o error: an interrupted restore of WTF could not be put right: " +
                              (fs::canonical(wtf.install()) / "WTF/Account/A.lua").string() + ": ";
    for (const std::string& failed : {outcome(backup), outcome(restore)}) {
        EXPECT_EQ(failed.substr(0, start.size()), start);
        EXPECT_TRUE(failed.ends_with("Operation not permitted (os error 1)")) << failed;
    }
    EXPECT_FALSE(fs::exists(wtf.backup()));
    EXPECT_FALSE(fs::exists(wtf.install() / "WTF/Other.txt"));

    auto again = write_wtf_zip(wtf.root(), wtf.backup().string());
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(wtf.now(), wtf.old_state());
}

enum class Next { Backup, Restore };
struct Sweep {
    std::string name;
    Next next;
};
class KeptOldFile : public ::testing::TestWithParam<Sweep> {};

// Old files that commits kept, with no record of the commit left: one whose file is missing is the
// only copy of it and stays (never packed either); one whose file is there again goes, unless a
// live commit holds it.
TEST_P(KeptOldFile, IsSweptOnlyOnceItsFileIsThereAgain) {
    CommitFixture wtf;
    const fs::path install = wtf.install();
    fs::remove(install / "WTF/Account/A.lua");
    const std::string only_copy = "WTF/Account/A.lua.brisvale-old-4242-1f-0";
    std::ofstream(install / only_copy) << "old A, its only copy";
    std::ofstream(install / "WTF/Account/B.lua.brisvale-old-4242-2f-0") << "old B, B.lua is there";
    FolderContents expected = wtf.now();
    expected.erase("WTF/Account/B.lua.brisvale-old-4242-2f-0");

    if (GetParam().next == Next::Backup) {
        auto packed = write_wtf_zip(wtf.root(), wtf.backup().string());
        ASSERT_TRUE(packed.ok()) << packed.error().message();
        FolderContents in_archive = CommitFixture::packed(expected);
        in_archive.erase(only_copy);
        EXPECT_EQ(archive_contents(wtf.backup()), in_archive) << "no kept old file is packed";
    } else {
        auto restored = restore_wtf(wtf.root(), wtf.other_archive().string());
        ASSERT_TRUE(restored.ok()) << restored.error().message();
        expected["WTF/Other.txt"] = "other";
    }
    EXPECT_EQ(wtf.now(), expected);
}

INSTANTIATE_TEST_SUITE_P(Next, KeptOldFile,
                         ::testing::Values(Sweep{"ThenBackup", Next::Backup}, Sweep{"ThenRestore", Next::Restore}),
                         test::RowName());

}  // namespace
}  // namespace brisvale::backup
