// A restore's commit swaps many files; a process killed in the middle of it (a closed window,
// kill -9, a power loss) can neither finish it nor undo it. The next restore, backup or game
// launch finds it and puts WTF back as it was, or, once every new file was in, finishes it: WTF
// is then wholly its old or wholly its new self, no file missing, and a backup packs exactly that.
// So also on a file system without hard links (exFAT, FAT), where the commit moves each old file
// aside before the new one goes in.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "commit_fixture.h"
#include "support/case_name.h"

namespace brisvale::backup {
namespace {

using test::FolderContents;
using namespace testing_commit;

// What runs after the killed restore.
enum class Next { Backup, Restore };

struct KillPoint {
    std::string name;
    CommitStep step;
    std::size_t index;
    Disk disk;
    Next next;
    bool all_new_in;  // every new file was in place when it was killed
};

// Every point between two steps of the commit, on both kinds of disk, followed by each command.
std::vector<KillPoint> kill_points() {
    struct Point {
        std::string name;
        CommitStep step;
        std::size_t index;
    };
    const auto numbered = [](const char* step, std::size_t index) { return step + std::to_string(index); };
    std::vector<Point> points = {{"RecordWritten", CommitStep::RecordWritten, 0}};
    for (std::size_t i = 0; i < CommitFixture::kFiles; ++i) {
        if (i != CommitFixture::kNewFile) points.push_back({numbered("OldFileKept", i), CommitStep::OldFileKept, i});
        points.push_back({numbered("NewFileIn", i), CommitStep::NewFileIn, i});
    }
    for (std::size_t i = 0; i < CommitFixture::kFiles; ++i) {
        if (i != CommitFixture::kNewFile) {
            points.push_back({numbered("OldFileRemoved", i), CommitStep::OldFileRemoved, i});
        }
    }
    points.push_back({"RecordRemoved", CommitStep::RecordRemoved, 0});

    std::vector<KillPoint> rows;
    for (Disk disk : {Disk::Ordinary, Disk::WithoutHardLinks}) {
        for (Next next : {Next::Backup, Next::Restore}) {
            for (const Point& p : points) {
                const bool all_new_in = p.step == CommitStep::OldFileRemoved || p.step == CommitStep::RecordRemoved ||
                                        (p.step == CommitStep::NewFileIn && p.index == CommitFixture::kFiles - 1);
                std::string name = std::string(disk == Disk::Ordinary ? "Ordinary_" : "WithoutHardLinks_") + p.name +
                                   (next == Next::Backup ? "_ThenBackup" : "_ThenRestore");
                rows.push_back({name, p.step, p.index, disk, next, all_new_in});
            }
        }
    }
    return rows;
}

class KilledCommit : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KilledCommit, TheNextCommandLeavesWtfWhollyOldOrWhollyNew) {
    const KillPoint& row = GetParam();
    CommitFixture wtf;
    ASSERT_TRUE(wtf.kill_restore_at(row.step, row.index, row.disk)) << "the restore never reached that step";

    FolderContents expected = row.all_new_in ? wtf.new_state() : wtf.old_state();
    if (row.next == Next::Backup) {
        auto packed = write_wtf_zip(wtf.root(), wtf.backup().string());
        ASSERT_TRUE(packed.ok()) << packed.error().message();
        EXPECT_EQ(archive_contents(wtf.backup()), CommitFixture::packed(expected)) << "the archive holds WTF as it is";
    } else {
        auto restored = restore_wtf(wtf.root(), wtf.other_archive().string());
        ASSERT_TRUE(restored.ok()) << restored.error().message();
        expected["WTF/Other.txt"] = "other";
    }
    EXPECT_EQ(wtf.now(), expected) << (row.all_new_in ? "finished" : "put back") << ", nothing left beside any file";
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledCommit, ::testing::ValuesIn(kill_points()), test::RowName());

// Players rename and move their game folders: a restore killed in one place is put right where
// the folder is now, its old file moved aside brought back.
TEST(KilledCommitInAMovedInstallFolder, IsPutRightWhereTheFolderIsNow) {
    CommitFixture wtf;
    ASSERT_TRUE(wtf.kill_restore_at(CommitStep::OldFileKept, 2, Disk::WithoutHardLinks));
    const std::filesystem::path moved = wtf.install().string() + "-moved";
    std::filesystem::rename(wtf.install(), moved);

    auto packed = write_wtf_zip(moved.string(), wtf.backup().string());
    const FolderContents now = test::contents_of(moved);
    std::filesystem::rename(moved, wtf.install());

    ASSERT_TRUE(packed.ok()) << packed.error().message();
    EXPECT_EQ(now, wtf.old_state());
}

}  // namespace
}  // namespace brisvale::backup
