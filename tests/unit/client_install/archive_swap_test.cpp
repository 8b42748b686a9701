// The extraction's threads besides the calling one read the archive through readers of their own.
// They read the very file the calling thread opened and planned from: whatever has taken its name
// since (another archive renamed over it, a link to one, nothing at all) never lands in the
// install folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands/client_install/client_download.h"
#include "commands/client_install/extract_progress.h"
#include "commands/client_install/extract_workers.h"
#include "support/noise.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::compressible_text;
using test::make_zip;
using test::ZipEntry;

// What holds the archive's name once the plan was made from it.
enum class Swap { AnotherArchiveRenamedOverIt, ALinkToAnotherArchive, Nothing };

class ArchiveSwappedAfterThePlan : public ::testing::TestWithParam<Swap> {};

TEST_P(ArchiveSwappedAfterThePlan, TheOtherThreadsStillWriteThePlannedBytes) {
    TempDir dir;
    const fs::path install = dir.path() / "install";
    fs::create_directories(install);
    // The other archive has the same entries at the same sizes: only their bytes differ.
    std::vector<ZipEntry> planned;
    std::vector<ZipEntry> other;
    for (unsigned i = 0; i < 4; ++i) {
        const std::string name = "file" + std::to_string(i);
        planned.push_back({name, compressible_text(1 << 20, i)});
        other.push_back({name, compressible_text(1 << 20, i + 100)});
    }
    const fs::path archive = dir.write(std::string("install/") + kPartialFileName, make_zip(planned));
    auto reader = zip::ZipReader::open(archive, Links::Refuse);
    ASSERT_TRUE(reader.ok());
    std::vector<FileJob> jobs;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const fs::path target = install / planned[i].name;
        jobs.push_back(FileJob{i, planned[i].name, target, target, planned[i].data.size()});
        total += planned[i].data.size();
    }

    const fs::path elsewhere = dir.write("other.zip", make_zip(other));
    switch (GetParam()) {
        case Swap::AnotherArchiveRenamedOverIt: fs::rename(elsewhere, archive); break;
        case Swap::ALinkToAnotherArchive:
            fs::remove(archive);
            fs::create_symlink(elsewhere, archive);
            break;
        case Swap::Nothing: fs::remove(archive); break;
    }
    // The second thread takes every job: it runs to its end before the calling thread starts.
    unsigned started = 0;
    const StartThread second_takes_all = [&](std::function<void()> work) {
        ++started;
        std::thread(std::move(work)).join();
        return std::thread();
    };
    test::RecordingApp app;
    SharedProgress progress(app, total, std::chrono::milliseconds(0));

    auto failed = write_file_entries(reader.value(), jobs, progress, 2, second_takes_all);

    EXPECT_FALSE(failed) << failed->message();
    EXPECT_EQ(started, 1u);
    for (const auto& e : planned) EXPECT_TRUE(dir.read("install/" + e.name) == e.data) << e.name;
}

INSTANTIATE_TEST_SUITE_P(Swaps, ArchiveSwappedAfterThePlan,
                         ::testing::Values(Swap::AnotherArchiveRenamedOverIt, Swap::ALinkToAnotherArchive,
                                           Swap::Nothing),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Swap::AnotherArchiveRenamedOverIt: return "AnotherArchiveRenamedOverIt";
                                 case Swap::ALinkToAnotherArchive: return "ALinkToAnotherArchive";
                                 case Swap::Nothing: return "Nothing";
                             }
                             return "";
                         });

}  // namespace
}  // namespace brisvale::client_install
