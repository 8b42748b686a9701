// The staging files that entries are written to before they go in place: what a process that
// died part-way leaves of them, a second writer of the same one, and the flush before the
// extraction counts as finished.
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/client_install/entry_file.h"
#include "commands/client_install/free_space.h"
#include "extraction_fixture.h"
#include "lib/files/unique_fd.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/simulated_disk.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::make_zip;
using test::noise;
using test::ZipEntry;
using test_fixture::extract_in;

constexpr std::uint64_t kBig = 16 << 20;
constexpr std::uint64_t kPiece = 1 << 20;

// Every staging file under `folder`.
std::vector<fs::path> staging_files_in(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(kStagingSuffix)) found.push_back(e.path());
    }
    return found;
}

std::string message_of(const Status<ClientInstallError>& done) { return done.ok() ? "ok" : done.error().message(); }

ExtractOptions every_write_reported() {
    ExtractOptions o;
    o.workers = 4;
    o.progress_interval = std::chrono::milliseconds(0);
    return o;
}

using StagingFiles = test_fixture::ExtractionTest;

// What a run that ended without cleaning up left: staging files holding their entries' whole
// declared sizes on the disk. The rerun, on a disk with room for the client but not for those
// too, removes them first and fits, also where the disk shows their blocks free only later (btrfs
// does so at its next commit, up to half a minute on). Where something else still holds their
// blocks (a snapshot taken after the crash, a reflinked copy), removing them frees nothing: the
// rerun is refused before it changes anything, as it would be with no leftovers at all.
struct Leftover {
    const char* name;
    bool killed;         // a process killed part-way through the big entry; else one an older run left read-only
    bool newer_archive;  // the rerun's archive no longer has that entry
    bool frees_late = false;
    bool snapshot_after = false;  // a snapshot of the disk taken after the leftovers were left
};

// The regular files under `folder` and their bytes, staging files left out.
std::map<std::string, std::string> files_but_staging_in(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file() && !e.path().filename().string().ends_with(kStagingSuffix))
            found[fs::relative(e.path(), folder).string()] = test::read_file(e.path());
    }
    return found;
}

class LeftoverStagingFiles : public StagingFiles, public ::testing::WithParamInterface<Leftover> {};

TEST_P(LeftoverStagingFiles, GoBeforeTheRoomIsMeasuredAndNeverBlockTheRerun) {
    const Leftover& c = GetParam();
    const std::vector<ZipEntry> first{{"Data/big.MPQ", noise(kBig, 1), false}, {"Wow.exe", noise(10'000, 2)}};
    const std::vector<ZipEntry> rerun =
        c.newer_archive ? std::vector<ZipEntry>{{"Data/big2.MPQ", noise(kBig, 3), false}, {"Wow.exe", noise(10'000, 4)}}
                        : first;
    const std::string first_archive = make_zip(first);
    const std::string rerun_archive = c.newer_archive ? make_zip(rerun) : first_archive;
    // Room for the archive and the client, and half a big entry more.
    dir_.write("install/" + std::string(kPartialFileName), first_archive);
    const auto frees_show_after =
        c.frees_late ? std::chrono::milliseconds(std::chrono::minutes(10)) : std::chrono::milliseconds(0);
    test::SimulatedDisk disk(install_, test::SimulatedDisk(install_, 0).used() + kBig + kBig / 2 + (1 << 20),
                             frees_show_after);
    ExtractOptions options = every_write_reported();
    options.free_space = disk.probe();
    options.flush = [&](const std::string&) {
        disk.settle();
        return 0;
    };

    if (c.killed) {
        const bool killed = test::kill_child_once_reached([&](const std::function<void()>& reached) {
            test::RecordingApp app;
            app.on_event = [&](std::string_view, const Json& e) {
                if (e["currentFile"] == "Data/big.MPQ") reached();
            };
            (void)extract_stage(app, install_.string(), install_ / kPartialFileName, options);
        });
        ASSERT_TRUE(killed) << "the child never began the big entry";
    } else {
        // An older run gave its staging file the read-only mode of the file it was to replace.
        const fs::path left = dir_.write("install/Data/big.MPQ" + std::string(kStagingSuffix), noise(kBig, 5));
        fs::permissions(left, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        dir_.write("install/" + std::string(kExtractMarkerName), kExtractMarkerText);
    }
    ASSERT_FALSE(staging_files_in(install_).empty());
    ASSERT_LT(disk.free(), kBig) << "the leftovers hold the room the rerun needs";
    if (c.snapshot_after) disk.snapshot();
    const auto files_before = files_but_staging_in(install_);

    auto done = extract_in(app_, install_, rerun_archive, options);

    if (c.snapshot_after) {
        ASSERT_FALSE(done.ok()) << "the leftovers' blocks were counted as freed";
        const std::string refusal = "filesystem error: not enough free space in " + install_.string() + ": " +
                                    readable_size(kBig + 10'000) + " needed, ";
        EXPECT_EQ(done.error().message().rfind(refusal, 0), 0u) << done.error().message();
        EXPECT_TRUE(files_but_staging_in(install_) == files_before) << "the refusal changed the folder";
        return;
    }
    ASSERT_TRUE(done.ok()) << done.error().message();
    for (const auto& e : rerun) EXPECT_TRUE(read(e.name) == e.data) << e.name;
    EXPECT_EQ(staging_files_in(install_), std::vector<fs::path>{});
    EXPECT_FALSE(fs::exists(install_ / kExtractMarkerName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverStagingFiles,
    ::testing::Values(Leftover{"KilledMidWriteThenTheSameArchive", true, false},
                      Leftover{"KilledMidWriteThenANewerArchiveWithoutTheEntry", true, true},
                      Leftover{"ReadOnlyLeftoverOfAnOlderRun", false, false},
                      Leftover{"KilledMidWriteOnADiskShowingFreedBlocksLate", true, false, true},
                      Leftover{"ReadOnlyLeftoverOnADiskShowingFreedBlocksLate", false, false, true},
                      Leftover{"KilledMidWriteThenASnapshotHoldsItsBlocks", true, false, true, true},
                      Leftover{"ReadOnlyLeftoverSharedWithAReflinkedCopy", false, false, false, true}),
    test::RowName());

// A run cancelled a moment ago removed its own staging files, but a disk that shows freed blocks
// late still counts them as used: the rerun has the file system settle before it refuses.
TEST_F(StagingFiles, ARerunRightAfterACancelFitsOnADiskShowingFreedBlocksLate) {
    const std::vector<ZipEntry> entries{{"Data/big.MPQ", noise(kBig, 1), false}, {"Wow.exe", noise(10'000, 2)}};
    const std::string archive = make_zip(entries);
    dir_.write("install/" + std::string(kPartialFileName), archive);
    test::SimulatedDisk disk(install_, test::SimulatedDisk(install_, 0).used() + kBig + kBig / 2 + (1 << 20),
                             std::chrono::minutes(10));
    ExtractOptions options = every_write_reported();
    options.free_space = disk.probe();
    options.flush = [&](const std::string&) {
        disk.settle();
        return 0;
    };
    test::RecordingApp app;
    app.on_event = [&](std::string_view, const Json& e) {
        if (e["currentFile"] != "Data/big.MPQ") return;
        disk.note();  // the disk sees the staging file's reserved blocks
        client_install_cancel_flag().store(true);
    };
    ASSERT_EQ(message_of(extract_stage(app, install_.string(), install_ / kPartialFileName, options)),
              "operation cancelled by user");
    client_install_cancel_flag().store(false);
    ASSERT_EQ(staging_files_in(install_), std::vector<fs::path>{});
    ASSERT_LT(disk.free(), kBig) << "the removed staging file still shows as used";

    auto done = extract_in(app_, install_, archive, options);

    ASSERT_TRUE(done.ok()) << done.error().message();
    for (const auto& e : entries) EXPECT_TRUE(read(e.name) == e.data) << e.name;
}

// A subvolume `name` made in `folder`: a new one, or a read-only snapshot of the subvolume
// `snapshot_of`. 0 or the errno.
int make_subvolume(const fs::path& folder, const char* name, const fs::path* snapshot_of = nullptr) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    if (!snapshot_of) {
        btrfs_ioctl_vol_args args{};
        std::snprintf(args.name, sizeof args.name, "%s", name);
        return ::ioctl(dir.get(), BTRFS_IOC_SUBVOL_CREATE, &args) == 0 ? 0 : errno;
    }
    UniqueFd source(::open(snapshot_of->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!source) return errno;
    btrfs_ioctl_vol_args_v2 args{};
    args.fd = source.get();
    args.flags = BTRFS_SUBVOL_RDONLY;
    std::snprintf(args.name, sizeof args.name, "%s", name);
    return ::ioctl(dir.get(), BTRFS_IOC_SNAP_CREATE_V2, &args) == 0 ? 0 : errno;
}

// Removes the subvolume `name` in `folder` with all it holds, read-only or not.
void remove_subvolume(const fs::path& folder, const char* name) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    btrfs_ioctl_vol_args args{};
    std::snprintf(args.name, sizeof args.name, "%s", name);
    (void)::ioctl(dir.get(), BTRFS_IOC_SNAP_DESTROY, &args);
}

// A folder on a btrfs that a test may fill for a moment and make subvolumes in, named by
// BRISVALE_TEST_BTRFS (a loop file made with mkfs.btrfs and mounted, as root); nothing without one.
std::optional<fs::path> btrfs_test_folder() {
    const char* where = std::getenv("BRISVALE_TEST_BTRFS");
    struct statfs about {};
    if (!where || ::statfs(where, &about) != 0 || about.f_type != BTRFS_SUPER_MAGIC) return std::nullopt;
    return fs::path(where);
}

// A test's own folder on that btrfs, with the subvolumes it made, removed at the start and the end.
struct BtrfsTestTop {
    fs::path path;
    explicit BtrfsTestTop(fs::path top) : path(std::move(top)) {
        remove();
        // What an earlier run removed shows free from here on.
        UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder || ::syncfs(folder.get()) != 0) ADD_FAILURE() << "cannot flush " << path.parent_path();
        fs::create_directories(path);
    }
    ~BtrfsTestTop() { remove(); }
    void remove() const {
        remove_subvolume(path, "snapshot");
        remove_subvolume(path, "volume");
        fs::remove_all(path);
    }
};

// An install folder with its Data folder in a test's own folder on that btrfs; inside a subvolume
// of its own when a read-only snapshot of it is to be taken.
struct BtrfsInstall {
    BtrfsTestTop top;
    bool in_subvolume;
    fs::path install;
    BtrfsInstall(fs::path top_path, bool subvolume)
        : top(std::move(top_path)), in_subvolume(subvolume), install(top.path / "install") {
        if (in_subvolume) {
            if (int error = make_subvolume(top.path, "volume"); error != 0) ADD_FAILURE() << "subvolume: " << error;
            install = top.path / "volume/install";
        }
        fs::create_directories(install / "Data");
    }
    // A read-only snapshot of the install's subvolume, as snapshot tools take one on a schedule.
    int snapshot() const {
        const fs::path volume = top.path / "volume";
        return make_subvolume(top.path, "snapshot", &volume);
    }
};

// The start of the room check's refusal of a client of `needed` bytes in `install`.
std::string room_refusal(const fs::path& install, std::uint64_t needed) {
    return "filesystem error: not enough free space in " + install.string() + ": " + readable_size(needed) +
           " needed, ";
}

// Fills the btrfs of `top` until about `left` bytes are free. The free space btrfs tells is an
// estimate, so it is filled a piece at a time.
void fill_btrfs_until(const fs::path& top, std::uint64_t left) {
    UniqueFd fill(::open((top / "fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fill);
    ASSERT_EQ(::syncfs(fill.get()), 0);
    off_t filled = 0;
    for (std::uint64_t free = free_space_of(top.string()).value_or(0); free > left + kPiece;
         free = free_space_of(top.string()).value_or(0)) {
        const auto piece = static_cast<off_t>(std::min<std::uint64_t>(free - left, 64 * kPiece));
        if (::posix_fallocate(fill.get(), filled, piece) != 0) break;
        filled += piece;
    }
    ASSERT_EQ(::syncfs(fill.get()), 0);
}

// The same on a real btrfs, which shows the blocks of removed files free only at its next commit,
// and where a read-only snapshot of the install's subvolume, taken after the crash as snapshot
// tools do on a schedule, keeps the leftovers' blocks: the rerun is then refused at once.
// Without a btrfs folder in BRISVALE_TEST_BTRFS the test is skipped.
struct BtrfsLeftover {
    const char* name;
    bool snapshot_after;
};

class LeftoverStagingFilesOnBtrfs : public ::testing::TestWithParam<BtrfsLeftover> {};

TEST_P(LeftoverStagingFilesOnBtrfs, CountOnlyTheRoomTheFileSystemShows) {
    const BtrfsLeftover& c = GetParam();
    const auto where = btrfs_test_folder();
    if (!where) GTEST_SKIP() << "no btrfs folder in BRISVALE_TEST_BTRFS";
    const BtrfsInstall folder(*where / "brisvale-leftovers-test", c.snapshot_after);
    const fs::path& top = folder.top.path;
    const fs::path& install = folder.install;

    std::vector<ZipEntry> entries;
    for (int i = 0; i < 4; ++i) entries.push_back({"Data/part" + std::to_string(i) + ".MPQ", noise(kBig, i), false});
    const std::string archive = make_zip(entries);
    { std::ofstream(install / kPartialFileName, std::ios::binary) << archive; }
    // What a run killed part-way leaves: each entry's staging file holding its whole size, on the
    // disk since the last commit.
    for (const auto& e : entries) {
        UniqueFd fd(::open(staging_path(install / e.name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::posix_fallocate(fd.get(), 0, static_cast<off_t>(kBig)), 0);
    }
    if (c.snapshot_after) {
        ASSERT_EQ(folder.snapshot(), 0);
    }
    // Then the disk fills up until only half the client's size is free.
    fill_btrfs_until(top, 2 * kBig);
    ASSERT_LT(free_space_of(top.string()).value_or(0), 4 * kBig);

    test::SilentApp app;
    auto done = extract_stage(app, install.string(), install / kPartialFileName, every_write_reported());

    if (c.snapshot_after) {
        ASSERT_FALSE(done.ok()) << "the leftovers' blocks were counted as freed";
        EXPECT_EQ(done.error().message().rfind(room_refusal(install, 4 * kBig), 0), 0u) << done.error().message();
        for (const auto& e : entries) EXPECT_FALSE(fs::exists(install / e.name)) << e.name;
        EXPECT_FALSE(fs::exists(install / kExtractMarkerName));
        EXPECT_TRUE(test::read_file(install / kPartialFileName) == archive);
        return;
    }
    ASSERT_TRUE(done.ok()) << done.error().message();
    for (const auto& e : entries) EXPECT_EQ(test::read_file(install / e.name).size(), e.data.size()) << e.name;
    EXPECT_EQ(staging_files_in(install), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftoverStagingFilesOnBtrfs,
                         ::testing::Values(BtrfsLeftover{"TheirRoomCountsBeforeTheFileSystemShowsIt", false},
                                           BtrfsLeftover{"ASnapshotAfterTheCrashKeepsTheirBlocks", true}),
                         test::RowName());

// The files a rerun replaces on a btrfs, their blocks also held elsewhere: by a copy made with
// `cp --reflink` (what cp does there by default), by hard links (`cp -al`), or by a read-only
// snapshot of the install's subvolume. Replacing them frees nothing, so a disk with room for one
// old copy at a time but not for every new file whole refuses the rerun before it writes, in the
// room check's words, instead of filling up part-way. Without a btrfs folder in
// BRISVALE_TEST_BTRFS the test is skipped.
enum class HeldBy { ReflinkedCopy, HardLinks, Snapshot };

struct HeldOldFiles {
    const char* name;
    HeldBy held_by;
};

class ReplacedFilesHeldElsewhereOnBtrfs : public ::testing::TestWithParam<HeldOldFiles> {};

TEST_P(ReplacedFilesHeldElsewhereOnBtrfs, FreeNothingAndTheRerunIsRefusedBeforeItWrites) {
    const HeldOldFiles& c = GetParam();
    const auto where = btrfs_test_folder();
    if (!where) GTEST_SKIP() << "no btrfs folder in BRISVALE_TEST_BTRFS";
    const bool snapshot = c.held_by == HeldBy::Snapshot;
    const BtrfsInstall folder(*where / "brisvale-held-test", snapshot);
    const fs::path& top = folder.top.path;
    const fs::path& install = folder.install;
    fs::create_directories(top / "copy");

    std::vector<ZipEntry> entries;
    for (int i = 0; i < 4; ++i) {
        entries.push_back({"Data/part" + std::to_string(i) + ".MPQ", noise(kBig, i), false});
        const fs::path old = install / entries.back().name;
        { std::ofstream(old, std::ios::binary) << noise(kBig, 100 + i); }
        const fs::path copy = top / "copy" / old.filename();
        if (c.held_by == HeldBy::HardLinks) fs::create_hard_link(old, copy);
        if (c.held_by == HeldBy::ReflinkedCopy) {
            UniqueFd from(::open(old.c_str(), O_RDONLY | O_CLOEXEC));
            UniqueFd to(::open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            ASSERT_TRUE(from && to);
            ASSERT_EQ(::ioctl(to.get(), FICLONE, from.get()), 0) << "reflink of " << old;
        }
    }
    const std::string archive = make_zip(entries);
    { std::ofstream(install / kPartialFileName, std::ios::binary) << archive; }
    if (snapshot) {
        ASSERT_EQ(folder.snapshot(), 0);
    }
    // Room for the rerun were the old copies its own: one of them alive at a time, with some to spare.
    fill_btrfs_until(top, 2 * kBig);
    ASSERT_LT(free_space_of(top.string()).value_or(0), 4 * kBig);

    test::SilentApp app;
    auto done = extract_stage(app, install.string(), install / kPartialFileName, every_write_reported());

    ASSERT_FALSE(done.ok()) << "the replaced files' blocks were counted as freed";
    EXPECT_EQ(done.error().message().rfind(room_refusal(install, 4 * kBig), 0), 0u) << done.error().message();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(test::read_file(install / entries[i].name) == noise(kBig, 100 + i)) << entries[i].name;
    }
    EXPECT_FALSE(fs::exists(install / kExtractMarkerName));
}

INSTANTIATE_TEST_SUITE_P(Holders, ReplacedFilesHeldElsewhereOnBtrfs,
                         ::testing::Values(HeldOldFiles{"ReflinkedCopy", HeldBy::ReflinkedCopy},
                                           HeldOldFiles{"HardLinks", HeldBy::HardLinks},
                                           HeldOldFiles{"SnapshotOfTheSubvolume", HeldBy::Snapshot}),
                         test::RowName());

// Two installs whose targets are one file meet at one staging file. The one that comes second,
// while the first is part-way through the file, is refused with a clear error, and the first ends
// with its own bytes in place.
enum class Layout {
    LinkedDataFolder,  // A/Data is a link to B/Data
    LinkedFile,        // A/Data/x.MPQ and B/Data/x.MPQ both link to one file
    NestedFolders,     // installs on X and on X/sub
};

struct TwoWriters {
    const char* name;
    Layout layout;
    bool other_process;  // the second install runs in another process, else in this one
};

class TwoWritersOfOneStagingFile : public StagingFiles, public ::testing::WithParamInterface<TwoWriters> {};

TEST_P(TwoWritersOfOneStagingFile, TheSecondIsRefusedAndTheFirstKeepsItsBytes) {
    const TwoWriters& c = GetParam();
    const fs::path top = dir_.path();
    fs::path first_root = top / "B", second_root = top / "A", lands = top / "B/Data/x.MPQ";
    std::string first_name = "Data/x.MPQ", second_name = "Data/x.MPQ";
    switch (c.layout) {
        case Layout::LinkedDataFolder:
            fs::create_directories(top / "B/Data");
            fs::create_directories(top / "A");
            fs::create_directory_symlink(top / "B/Data", top / "A/Data");
            break;
        case Layout::LinkedFile:
            dir_.write("shared/x.MPQ", "old");
            for (const char* root : {"A", "B"}) {
                fs::create_directories(top / root / "Data");
                fs::create_symlink(top / "shared/x.MPQ", top / root / "Data/x.MPQ");
            }
            lands = top / "shared/x.MPQ";
            break;
        case Layout::NestedFolders:
            first_root = top / "X";
            second_root = top / "X/sub";
            fs::create_directories(second_root);
            first_name = "sub/Data/x.MPQ";
            lands = top / "X/sub/Data/x.MPQ";
            break;
    }
    const std::string first_bytes = noise(8 << 20, 1);
    const std::string second_archive = make_zip({{second_name, noise(4 << 20, 2), false}});
    auto second_install = [&] {
        test::SilentApp app;
        return message_of(extract_in(app, second_root, second_archive, every_write_reported()));
    };
    // Forked before this process starts the threads of the first install.
    std::optional<test::WaitingChild> child;
    if (c.other_process) child.emplace(second_install);
    std::optional<std::string> second;
    app_.on_event = [&](std::string_view, const Json&) {
        if (!second) second = child ? child->run() : second_install();
    };

    auto first = extract_in(app_, first_root, make_zip({{first_name, first_bytes, false}}), every_write_reported());

    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, "filesystem error: create " + (fs::canonical(second_root) / second_name).string() +
                           ": another client install is writing this file");
    ASSERT_TRUE(first.ok()) << first.error().message();
    EXPECT_TRUE(test::read_file(lands) == first_bytes) << "the first install's own bytes, and only those";
    if (c.layout == Layout::LinkedFile) {
        EXPECT_TRUE(fs::is_symlink(top / "A/Data/x.MPQ"));
        EXPECT_TRUE(fs::is_symlink(top / "B/Data/x.MPQ"));
    }
    EXPECT_EQ(staging_files_in(top), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoWritersOfOneStagingFile,
                         ::testing::Values(TwoWriters{"LinkedDataFolderInThisProcess", Layout::LinkedDataFolder, false},
                                           TwoWriters{"LinkedDataFolderInAnotherProcess", Layout::LinkedDataFolder,
                                                      true},
                                           TwoWriters{"LinkedFileInAnotherProcess", Layout::LinkedFile, true},
                                           TwoWriters{"NestedFoldersInThisProcess", Layout::NestedFolders, false}),
                         test::RowName());

// A writer that ignores the lock (an older launcher, a copy by hand) puts a file of its own under
// the staging name: the install does not put that file in place, nor answer success.
TEST_F(StagingFiles, AStagingFileReplacedByAnotherWriterIsNotPutInPlace) {
    dir_.write("install/Wow.exe", "old");
    const fs::path staging = staging_path(install_ / "Wow.exe");
    bool replaced = false;
    app_.on_event = [&](std::string_view, const Json&) {
        if (replaced) return;
        fs::rename(dir_.write("foreign.bin", "foreign"), staging);
        replaced = true;
    };

    auto done = extract_in(app_, install_, make_zip({{"Wow.exe", noise(3 << 20, 1), false}}), every_write_reported());

    ASSERT_TRUE(replaced);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "filesystem error: create " + (install_ / "Wow.exe").string() +
                                          ": another writer replaced the file while it was written");
    EXPECT_EQ(read("Wow.exe"), "old");
    EXPECT_TRUE(fs::exists(install_ / kExtractMarkerName));
}

// What was written reaches the disk before the marker goes; a flush that fails keeps the marker
// and the archive, so the folder does not count as installed.
struct Flush {
    const char* name;
    int error;  // what the flush answers
};

class FlushBeforeTheMarkerGoes : public StagingFiles, public ::testing::WithParamInterface<Flush> {};

TEST_P(FlushBeforeTheMarkerGoes, EveryFileSystemWrittenIsFlushedFirst) {
    const Flush& c = GetParam();
    const std::vector<ZipEntry> entries{{"Data/common.MPQ", noise(300'000, 1)}, {"Wow.exe", noise(10'000, 2)}};
    std::vector<std::string> flushed;
    ExtractOptions options = every_write_reported();
    options.flush = [&](const std::string& folder) {
        flushed.push_back(folder);
        EXPECT_TRUE(fs::exists(install_ / kExtractMarkerName));
        EXPECT_TRUE(fs::exists(install_ / kPartialFileName));
        for (const auto& e : entries) EXPECT_TRUE(read(e.name) == e.data) << e.name << " is in place by then";
        return c.error;
    };

    auto done = extract_in(app_, install_, make_zip(entries), options);

    EXPECT_EQ(flushed, std::vector<std::string>{install_.string()});
    if (c.error == 0) {
        ASSERT_TRUE(done.ok()) << done.error().message();
        EXPECT_FALSE(fs::exists(install_ / kExtractMarkerName));
        EXPECT_FALSE(fs::exists(install_ / kPartialFileName));
    } else {
        EXPECT_EQ(message_of(done),
                  "filesystem error: sync " + install_.string() + ": Input/output error (os error 5)");
        EXPECT_TRUE(fs::exists(install_ / kExtractMarkerName));
        EXPECT_TRUE(fs::exists(install_ / kPartialFileName));
    }
}

INSTANTIATE_TEST_SUITE_P(Results, FlushBeforeTheMarkerGoes,
                         ::testing::Values(Flush{"Flushed", 0}, Flush{"FlushFails", EIO}), test::RowName());

}  // namespace
}  // namespace brisvale::client_install
