// The extraction on a disk with little room beyond what the client needs: a rerun over files
// already in place fits when the files are written one at a time, and a refusal changes nothing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/client_install/client_present.h"
#include "extraction_fixture.h"
#include "support/case_name.h"
#include "support/noise.h"
#include "support/simulated_disk.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::make_zip;
using test::noise;
using test::ZipEntry;

constexpr std::uint64_t kFile = 2 << 20;
// More writers than the disk has room for the old copies of: they have to take turns.
constexpr unsigned kWorkers = 8;

class TightDisk : public test_fixture::ExtractionTest {
protected:
    void put_archive(const std::string& archive) const {
        dir_.write("install/" + std::string(kPartialFileName), archive);
    }
    Status<ClientInstallError> extract(const ExtractOptions& options) {
        return extract_stage(app_, install_.string(), install_ / kPartialFileName, options);
    }
};

// `files` entries of kFile bytes, the first `in_place` of them already installed (an install
// cancelled part-way, or a reinstall), on a disk with `room` bytes free beyond the growth and one
// old copy: what writing one file at a time needs.
struct Rerun {
    const char* name;
    unsigned files;
    unsigned in_place;
    std::int64_t room;
    bool fits;
};

class RerunOnATightDisk : public TightDisk, public ::testing::WithParamInterface<Rerun> {};

TEST_P(RerunOnATightDisk, FitsWhenItFitsOneFileAtATimeAndKeepsToTheDisk) {
    const Rerun& c = GetParam();
    std::vector<ZipEntry> entries;
    for (unsigned i = 0; i < c.files; ++i)
        entries.push_back({"Data/file" + std::to_string(i) + ".MPQ", noise(kFile, 10 + i), false});
    for (unsigned i = 0; i < c.in_place; ++i) dir_.write("install/" + entries[i].name, noise(kFile, 100 + i));
    put_archive(make_zip(entries));
    const std::uint64_t growth = (c.files - c.in_place) * kFile;
    const std::uint64_t needed = growth + kFile;
    test::SimulatedDisk disk(install_, test::SimulatedDisk(install_, 0).used() + needed + c.room);
    ExtractOptions options;
    options.workers = kWorkers;
    options.progress_interval = std::chrono::milliseconds(0);
    options.free_space = disk.probe();
    app_.on_event = [&](std::string_view, const Json&) { disk.note(); };

    auto done = extract(options);

    if (!c.fits) {
        ASSERT_FALSE(done.ok());
        const std::uint64_t free = needed + c.room;
        EXPECT_EQ(done.error().message(), "filesystem error: not enough free space in " + install_.string() + ": " +
                                              std::to_string(needed) + " bytes needed, " + std::to_string(free) +
                                              " bytes free");
        EXPECT_EQ(read(entries[0].name), noise(kFile, 100)) << "nothing written";
        return;
    }
    ASSERT_TRUE(done.ok()) << done.error().message();
    for (const auto& e : entries) EXPECT_TRUE(read(e.name) == e.data) << e.name;
    // A walk of the folder that meets a rename part-way may count one file twice.
    EXPECT_LE(disk.peak(), disk.capacity() + kFile) << "more old copies were kept at once than the disk holds";
}

INSTANTIATE_TEST_SUITE_P(Room, RerunOnATightDisk,
                         ::testing::Values(Rerun{"TenFilesSixInPlace", 10, 6, 256 << 10, true},
                                           Rerun{"TenFilesEightInPlace", 10, 8, 256 << 10, true},
                                           Rerun{"EightReplacedWithRoomForTwoOldCopies", 8, 8, kFile, true},
                                           Rerun{"OneWriterAloneCannotFit", 10, 6, -1, false}),
                         test::RowName());

// Replacing a file gives back only the blocks it holds alone: none when hard links of a copy made
// with `cp -al` hold them too, and fewer than its size when it is sparse. A rerun over such files
// needs room for the new files less only that; without it, the rerun is refused before it writes,
// in the room check's words, instead of filling the disk part-way.
enum class OldFiles { HardLinkedElsewhere, Sparse };

struct FreesLess {
    const char* name;
    OldFiles old_files;
    unsigned files;
    std::uint64_t size;  // of each file, old and new
    std::uint64_t free;
};

class ReplacedFilesThatFreeLess : public TightDisk, public ::testing::WithParamInterface<FreesLess> {};

TEST_P(ReplacedFilesThatFreeLess, AreCountedForWhatTheyHold) {
    const FreesLess& c = GetParam();
    std::vector<ZipEntry> entries;
    std::vector<std::string> old_bytes;
    for (unsigned i = 0; i < c.files; ++i) {
        entries.push_back({"Data/file" + std::to_string(i) + ".MPQ", noise(c.size, 10 + i), false});
        const std::string relative = "install/" + entries[i].name;
        if (c.old_files == OldFiles::Sparse) {
            ASSERT_EQ(::truncate(dir_.write(relative, "").c_str(), static_cast<off_t>(c.size)), 0);
        } else {
            const fs::path old = dir_.write(relative, noise(c.size, 100 + i));
            fs::create_directories(install_ / "copy");
            fs::create_hard_link(old, install_ / "copy" / old.filename());
        }
        old_bytes.push_back(read(entries[i].name));
    }
    put_archive(make_zip(entries));
    test::SimulatedDisk disk(install_, test::SimulatedDisk(install_, 0).used() + c.free);
    ExtractOptions options;
    options.free_space = disk.probe();

    auto done = extract(options);

    ASSERT_FALSE(done.ok()) << "the replaced files' room was counted as freed";
    EXPECT_EQ(done.error().message(), "filesystem error: not enough free space in " + install_.string() + ": " +
                                          readable_size(c.files * c.size) + " needed, " + readable_size(c.free) +
                                          " free");
    for (unsigned i = 0; i < c.files; ++i) EXPECT_TRUE(read(entries[i].name) == old_bytes[i]) << "nothing written";
    EXPECT_FALSE(fs::exists(install_ / kExtractMarkerName));
}

// Room for a rerun over files that free their size (one old copy alive at a time), and a little
// more.
INSTANTIATE_TEST_SUITE_P(Cases, ReplacedFilesThatFreeLess,
                         ::testing::Values(FreesLess{"HardLinksOfACopyHoldThem", OldFiles::HardLinkedElsewhere, 6,
                                                     kFile, kFile + (256 << 10)},
                                           FreesLess{"SparseFilesHoldNoBlocks", OldFiles::Sparse, 3, 8 << 20,
                                                     19 << 20}),
                         test::RowName());

// A refusal before anything is written (too little room, an archive that is not one) leaves the
// folder as it was: an installed client still counts as one, an unfinished one still does not.
struct Refusal {
    const char* name;
    bool not_a_zip;      // else an archive with no room for it
    bool marker_before;  // an earlier extraction did not finish
    const char* error;
};

class RefusalThatWroteNothing : public TightDisk, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalThatWroteNothing, LeavesTheClientPresentOrNotAsBefore) {
    const Refusal& c = GetParam();
    // A client the presence check counts: a sparse 5 GiB file in Data takes no room.
    fs::create_directories(install_ / "Data");
    ASSERT_EQ(::truncate(dir_.write("install/Data/common.MPQ", "").c_str(), 5ll << 30), 0);
    if (c.marker_before) dir_.write("install/" + std::string(kExtractMarkerName), kExtractMarkerText);
    const bool present = client_present(install_.string());
    ASSERT_EQ(present, !c.marker_before);
    put_archive(c.not_a_zip ? std::string(5000, 'n') : make_zip({{"Data/common.MPQ", noise(100'000, 1)}}));
    ExtractOptions options;
    options.free_space = [](const std::string&, std::uint64_t) { return std::optional<std::uint64_t>(1000); };

    auto done = extract(options);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message().rfind(c.error, 0), 0u) << done.error().message();
    EXPECT_EQ(fs::exists(install_ / kExtractMarkerName), c.marker_before);
    EXPECT_EQ(client_present(install_.string()), present);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalThatWroteNothing,
    ::testing::Values(Refusal{"NoRoomOverAnInstalledClient", false, false, "filesystem error: not enough free space"},
                      Refusal{"NoRoomOverAnUnfinishedOne", false, true, "filesystem error: not enough free space"},
                      Refusal{"NotAZipOverAnInstalledClient", true, false, "zip is malformed: "}),
    test::RowName());

}  // namespace
}  // namespace brisvale::client_install
