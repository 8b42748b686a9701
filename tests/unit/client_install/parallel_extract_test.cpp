// The extraction with several threads writing at once, and what stops it: cancel, a full disk, an
// archive whose content cannot fit.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_extract.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_present.h"
#include "commands/client_install/entry_file.h"
#include "commands/client_install/free_space.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/zip_maker.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::compressible_text;
using test::declare_size;
using test::make_zip;
using test::noise;
using test::RecordingApp;
using test::ZipEntry;

constexpr unsigned kWorkers = 8;

ExtractOptions parallel(std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
    ExtractOptions o;
    o.workers = kWorkers;
    o.progress_interval = interval;
    return o;
}

class ParallelExtract : public ::testing::Test {
protected:
    ParallelExtract() { fs::create_directories(install_); }
    ~ParallelExtract() override { client_install_cancel_flag().store(false); }

    // Puts the archive where the download leaves it and runs the extraction stage on it.
    Status<ClientInstallError> extract(const std::string& archive, const ExtractOptions& options) {
        dir_.write("install/" + std::string(kPartialFileName), archive);
        return extract_stage(app_, install_.string(), install_ / kPartialFileName, options);
    }
    std::string read(const std::string& relative) const { return dir_.read("install/" + relative); }
    fs::path marker() const { return install_ / kExtractMarkerName; }
    std::vector<Json> extracting() const {
        std::vector<Json> out;
        for (const auto& e : app_.payloads("client:progress")) {
            if (e["phase"] == "extracting") out.push_back(e);
        }
        return out;
    }

    TempDir dir_;
    fs::path install_ = dir_.path() / "install";
    RecordingApp app_;
};

TEST_F(ParallelExtract, ManyEntriesAreWrittenByteForByteAndTheProgressAddsUpOverAllThreads) {
    std::vector<ZipEntry> entries{{"Data/", ""}};
    std::uint64_t total = 0;
    for (unsigned i = 0; i < 200; ++i) {
        const std::size_t size = (i * 104'729) % 200'000;  // 0 to 200 KB, some empty
        std::string data = i % 4 == 0 ? noise(size, i) : compressible_text(size, i);
        const std::string name =
            "Data/part" + std::to_string(i % 7) + "/file" + std::to_string(i) + (i % 2 ? ".MPQ" : ".dbc");
        entries.push_back({name, std::move(data), i % 5 != 0});
    }
    for (unsigned i = 0; i < 4; ++i)
        entries.push_back({"Data/big" + std::to_string(i) + ".MPQ", compressible_text(2 << 20, 1000 + i)});
    for (const auto& e : entries) total += e.data.size();

    auto done = extract(make_zip(entries), parallel());

    ASSERT_TRUE(done.ok()) << done.error().message();
    std::set<std::string> names;
    for (const auto& e : entries) {
        if (e.name.back() == '/') {
            EXPECT_TRUE(fs::is_directory(install_ / e.name)) << e.name;
            continue;
        }
        ASSERT_TRUE(read(e.name) == e.data) << e.name;
        if (!e.data.empty()) names.insert(e.name);
    }
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(fs::exists(install_ / kPartialFileName));

    // With no pause between events every write is reported, so the last event has counted the
    // bytes of every thread.
    auto events = extracting();
    ASSERT_FALSE(events.empty());
    std::uint64_t previous = 0;
    for (const auto& e : events) {
        EXPECT_EQ(e["bytesTotal"], total);
        const auto bytes_done = e["bytesDone"].get<std::uint64_t>();
        EXPECT_GE(bytes_done, previous);
        previous = bytes_done;
        EXPECT_TRUE(names.count(e["currentFile"].get<std::string>())) << e["currentFile"];
    }
    EXPECT_EQ(events.back()["bytesDone"], total);
    EXPECT_EQ(app_.payloads("client:progress").back()["phase"], "done");
}

// Entries that meet (one path named twice, a folder where a file goes) take effect in archive
// order, as if written one after the other.
TEST_F(ParallelExtract, EntriesThatMeetTakeEffectInArchiveOrder) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string error;  // "" for success
        std::vector<std::pair<std::string, std::string>> files;
    };
    const std::string early = compressible_text(2 << 20, 1);
    const std::string late = compressible_text(300'000, 2);
    std::vector<ZipEntry> filler;
    for (unsigned i = 0; i < 20; ++i)
        filler.push_back({"Data/f" + std::to_string(i), compressible_text(200'000, 10 + i)});
    auto with_filler = [&](std::vector<ZipEntry> head) {
        head.insert(head.begin() + 1, filler.begin(), filler.end());
        return head;
    };
    const Case cases[] = {
        {"one path three times: the last entry wins",
         with_filler({{"Wow.exe", early}, {"Wow.exe", compressible_text(100, 3)}, {"Wow.exe", late}}),
         "",
         {{"Wow.exe", late}}},
        {"the earlier entry is the smaller one",
         with_filler({{"Wow.exe", late}, {"Wow.exe", early}}),
         "",
         {{"Wow.exe", early}}},
        {"a file, then a folder through it",
         with_filler({{"Data/x", early}, {"Data/x/y", late}}),
         "filesystem error: mkdir " + (install_ / "Data/x").string() + ": ",
         {{"Data/x", early}}},
        {"a folder, then a file of its name",
         with_filler({{"Data/d/", ""}, {"Data/d", late}}),
         "filesystem error: create " + (install_ / "Data/d").string() + ": Is a directory (os error 21)",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(install_);
        fs::create_directories(install_);

        auto done = extract(make_zip(c.entries), parallel(std::chrono::milliseconds(100)));

        if (c.error.empty()) {
            ASSERT_TRUE(done.ok()) << done.error().message();
        } else {
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error().message().rfind(c.error, 0), 0u) << done.error().message();
            EXPECT_TRUE(fs::exists(marker()));
        }
        for (const auto& [name, data] : c.files) EXPECT_TRUE(read(name) == data) << name;
        for (const auto& f : filler) EXPECT_TRUE(read(f.name) == f.data) << f.name << " comes before the failure";
    }
}

// A failure stops the entries after it; every entry before it is written, as with one thread,
// although the failing entry, the largest, is the first one taken.
TEST_F(ParallelExtract, EverythingBeforeAFailingEntryIsWritten) {
    std::vector<ZipEntry> entries;
    for (unsigned i = 0; i < 40; ++i)
        entries.push_back({"Data/before" + std::to_string(i), compressible_text(256 * 1024, i)});
    entries.push_back({"Data/broken.bin", compressible_text(4 << 20, 9)});
    for (unsigned i = 0; i < 40; ++i)
        entries.push_back({"Data/after" + std::to_string(i), compressible_text(256 * 1024, 50 + i)});
    // Corrupt near its start: the largest entry, taken first, fails at once.
    const std::string archive = test::corrupt_entry_data(make_zip(entries), "Data/broken.bin", 200);

    auto done = extract(archive, parallel(std::chrono::milliseconds(100)));

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message().rfind("zip is malformed: ", 0), 0u) << done.error().message();
    for (unsigned i = 0; i < 40; ++i) EXPECT_TRUE(read(entries[i].name) == entries[i].data) << entries[i].name;
    EXPECT_TRUE(fs::exists(marker()));
}

// Cancel reaches every thread within a block: with each of them part-way through an entry, they
// all stop, the unfinished entries leave nothing behind (no target, no staging file), the marker
// stays and nothing lands outside.
TEST_F(ParallelExtract, CancelStopsEveryBusyThread) {
    constexpr unsigned kBusy = 4;
    constexpr std::size_t kSize = 8 << 20;
    std::vector<ZipEntry> entries;
    for (unsigned i = 0; i < kBusy; ++i)
        entries.push_back({"Data/big" + std::to_string(i) + ".MPQ", compressible_text(kSize, i)});
    entries.push_back({"Data/later.txt", compressible_text(1000, 99)});
    auto written_of = [&](unsigned i) {
        std::error_code ec;
        auto size = fs::file_size(staging_path(install_ / entries[i].name), ec);
        return ec ? 0 : size;
    };
    // Events are sent under one lock: while this waits, each other thread stops at its next
    // report, after its first write. Once all have written, cancel.
    bool all_busy = false;
    app_.on_event = [&](std::string_view, const Json& e) {
        if (e["phase"] != "extracting" || client_install_cancel_flag().load()) return;
        all_busy = test::wait_until(
            [&] {
                unsigned started = 0;
                for (unsigned i = 0; i < kBusy; ++i) started += written_of(i) > 0 ? 1 : 0;
                return started == kBusy;
            },
            std::chrono::seconds(30));
        client_install_cancel_flag().store(true);
    };
    ExtractOptions options = parallel();
    options.workers = kBusy;

    auto done = extract(make_zip(entries), options);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), "operation cancelled by user");
    EXPECT_TRUE(all_busy);
    for (unsigned i = 0; i < kBusy; ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_FALSE(fs::exists(install_ / entries[i].name)) << "never finished, so never put in place";
        EXPECT_FALSE(fs::exists(staging_path(install_ / entries[i].name))) << "its space is given back";
    }
    EXPECT_FALSE(fs::exists(install_ / "Data/later.txt"));
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(fs::exists(install_ / kPartialFileName));
    EXPECT_FALSE(client_present(install_.string()));
    std::vector<fs::path> beside;
    for (const auto& e : fs::directory_iterator(dir_.path())) beside.push_back(e.path());
    EXPECT_EQ(beside, std::vector<fs::path>{install_});
}

// A disk that fills up part-way (a file-size limit in a child process stands in for it): the
// write error is the answer and the marker stays, so the client does not count as present.
TEST_F(ParallelExtract, ADiskFullPartWayIsReportedAndTheMarkerStays) {
    const std::vector<ZipEntry> entries{{"Data/small.txt", "fits\n"},
                                        {"Data/big.MPQ", noise(1 << 20, 3)},
                                        {"Wow.exe", noise(10'000, 4)}};
    dir_.write("install/" + std::string(kPartialFileName), make_zip(entries));

    const std::string error = test::run_with_file_size_limit(256 * 1024, [&] {
        auto done = extract_stage(app_, install_.string(), install_ / kPartialFileName, parallel());
        return done.ok() ? std::string("succeeded") : done.error().message();
    });

    EXPECT_EQ(error,
              "filesystem error: write " + (install_ / "Data/big.MPQ").string() + ": File too large (os error 27)");
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_EQ(read("Data/small.txt"), "fits\n");
    EXPECT_FALSE(fs::exists(install_ / "Data/big.MPQ")) << "never put in place";
    EXPECT_FALSE(fs::exists(staging_path(install_ / "Data/big.MPQ")));
    EXPECT_TRUE(fs::exists(install_ / kPartialFileName));
    EXPECT_FALSE(client_present(install_.string()));
}

// A file the archive replaces is either left as it was or written whole, whatever stops the
// extraction while it is being written: a failure of an earlier entry or a cancel. Several
// threads take the big entry first, so it is being written when the small one fails.
struct OverAnExistingFile {
    const char* label;
    bool bad_crc;        // the small entry ahead of the big one fails its CRC check
    bool cancel_in_big;  // cancel once the big entry has begun writing
    const char* error;

    friend void PrintTo(const OverAnExistingFile& c, std::ostream* os) { *os << c.label; }
};

class ExtractOverAnExistingFile : public ParallelExtract, public ::testing::WithParamInterface<OverAnExistingFile> {};

TEST_P(ExtractOverAnExistingFile, LeavesItAsItWasOrComplete) {
    const OverAnExistingFile& c = GetParam();
    const std::string old_big = noise(20'000, 7);
    dir_.write("install/Data/big.MPQ", old_big);
    const std::string small = noise(100'000, 8);
    // 32 MiB that deflate to little: the entry takes long enough to write that the small one
    // fails first, without making the archive slow to build.
    const std::string block = noise(4096, 9);
    std::string big;
    big.reserve(32 << 20);
    while (big.size() < (32u << 20)) big += block;
    std::string archive = make_zip({{"Data/a-small.bin", small, false}, {"Data/big.MPQ", big}});
    if (c.bad_crc) archive = test::corrupt_stored_data(archive, small.substr(40'000, 64));
    if (c.cancel_in_big) {
        app_.on_event = [](std::string_view, const Json& e) {
            if (e["currentFile"] == "Data/big.MPQ") client_install_cancel_flag().store(true);
        };
    }

    auto done = extract(archive, parallel());

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message(), c.error);
    const std::string now = read("Data/big.MPQ");
    EXPECT_TRUE(now == old_big || now == big) << "Data/big.MPQ is cut: " << now.size() << " bytes";
    if (fs::exists(install_ / "Data/a-small.bin")) {
        EXPECT_FALSE(c.bad_crc) << "the failing entry is not written";
        EXPECT_TRUE(read("Data/a-small.bin") == small) << "complete";
    }
    for (const auto& name : test::names_in(install_ / "Data"))
        EXPECT_TRUE(name == "a-small.bin" || name == "big.MPQ") << name << " is left behind";
    EXPECT_TRUE(fs::exists(marker()));
}

INSTANTIATE_TEST_SUITE_P(
    FailureOrCancel, ExtractOverAnExistingFile,
    ::testing::Values(OverAnExistingFile{"BadCrcInAnEarlierEntry", true, false, "zip is malformed: CRC error"},
                      OverAnExistingFile{"CancelWhileItIsWritten", false, true, "operation cancelled by user"}),
    [](const ::testing::TestParamInfo<OverAnExistingFile>& info) { return std::string(info.param.label); });

// One file named through two spellings (here a linked folder inside the install) counts as one
// path: the later entry wins, and a folder through it comes after the file, as for one spelling.
class OneFileTwoSpellings : public ParallelExtract, public ::testing::WithParamInterface<unsigned> {
protected:
    OneFileTwoSpellings() {
        fs::create_directories(install_ / "Data");
        fs::create_directory_symlink("Data", install_ / "Alias");
    }
    ExtractOptions options() const {
        ExtractOptions o = parallel();
        o.workers = GetParam();
        return o;
    }
};

TEST_P(OneFileTwoSpellings, TheLaterEntryWins) {
    // The later entry is the larger: taken first, it is overwritten unless the two are ordered.
    const std::string early = compressible_text(100'000, 1);
    const std::string late = compressible_text(300'000, 2);

    auto done = extract(make_zip({{"Data/f.bin", early}, {"Alias/f.bin", late}}), options());

    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_TRUE(read("Data/f.bin") == late);
}

TEST_P(OneFileTwoSpellings, AFolderThroughTheFileFailsAfterTheFileIsWritten) {
    const std::string early = compressible_text(100'000, 1);

    auto done = extract(make_zip({{"Data/x", early}, {"Alias/x/y", compressible_text(300'000, 2)}}), options());

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message().rfind("filesystem error: mkdir " + (install_ / "Alias/x").string() + ": ", 0), 0u)
        << done.error().message();
    EXPECT_TRUE(read("Data/x") == early);
}

INSTANTIATE_TEST_SUITE_P(Workers, OneFileTwoSpellings, ::testing::Values(1u, kWorkers),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return std::to_string(info.param) + (info.param == 1 ? "Worker" : "Workers");
                         });

std::uint64_t free_bytes(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Archives whose content would fill the disk: declared sizes beyond the free space are refused
// before anything is written; an entry that inflates past its declared size is cut off there.
TEST_F(ParallelExtract, ContentThatCannotFitIsStoppedBeforeItFillsTheDisk) {
    // Enough entries declaring about 4 GiB each to exceed this file system's free space (the
    // largest size without ZIP64 fields: 0xFFFFFFFF says "see the ZIP64 field").
    const std::uint32_t declared = 0xFFFFFFFEu;
    const std::uint64_t count = free_bytes(dir_.path()) / declared + 2;
    std::vector<ZipEntry> huge;
    for (std::uint64_t i = 0; i < count; ++i) huge.push_back({"Data/huge" + std::to_string(i), "x"});
    std::string huge_archive = make_zip(huge);
    for (const auto& e : huge) huge_archive = declare_size(huge_archive, e.name, declared);

    auto refused = extract(huge_archive, parallel());

    ASSERT_FALSE(refused.ok());
    const std::string prefix = "filesystem error: not enough free space in " + install_.string() + ": " +
                               readable_size(count * declared) + " needed, ";
    EXPECT_EQ(refused.error().message().rfind(prefix, 0), 0u) << refused.error().message();
    EXPECT_EQ(refused.error().message().substr(refused.error().message().size() - 5), " free");
    EXPECT_FALSE(fs::exists(install_ / "Data")) << "nothing written";
    EXPECT_FALSE(fs::exists(marker())) << "nor the marker: the folder is as it was";

    // 64 MiB of zeros in a few dozen KiB of archive, declared as 4 KiB.
    fs::remove_all(install_);
    fs::create_directories(install_);
    const std::string lying = declare_size(make_zip({{"zeros.bin", std::string(64 << 20, '\0')}}), "zeros.bin", 4096);

    auto stopped = extract(lying, parallel());

    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().message(),
              "zip is malformed: zip entry zeros.bin is larger than its declared size of 4096 bytes");
    EXPECT_FALSE(fs::exists(install_ / "zeros.bin")) << "never put in place";
    EXPECT_FALSE(fs::exists(staging_path(install_ / "zeros.bin")));
}

// A file the archive replaces is written beside the old one, which goes once the new one is in
// place: while the writing threads are busy, each may hold an old copy besides its new file. Where
// the disk has room for one old copy only, the threads take turns; one short of that is refused.
struct ReplacedCopies {
    const char* label;
    unsigned workers;
    std::uint64_t free;
    std::string error;  // "" when the archive fits

    friend void PrintTo(const ReplacedCopies& c, std::ostream* os) { *os << c.label; }
};

class FreeSpaceForReplacedFiles : public ParallelExtract, public ::testing::WithParamInterface<ReplacedCopies> {};

TEST_P(FreeSpaceForReplacedFiles, CountsTheOldCopiesHeldWhileTheirReplacementsAreWritten) {
    const ReplacedCopies& c = GetParam();
    dir_.write("install/Wow.exe", std::string(100'000, 'o'));
    dir_.write("install/Data/a.MPQ", std::string(50'000, 'o'));
    // Grows by 1,000 bytes: the new file; the replaced ones keep their sizes.
    const std::vector<ZipEntry> entries{{"Wow.exe", noise(100'000, 1)},
                                        {"Data/a.MPQ", noise(50'000, 2)},
                                        {"Data/new.bin", noise(1'000, 3)}};
    ExtractOptions options = parallel();
    options.workers = c.workers;
    options.free_space = [&](const std::string&, std::uint64_t) { return std::optional<std::uint64_t>(c.free); };

    auto done = extract(make_zip(entries), options);

    if (c.error.empty()) {
        ASSERT_TRUE(done.ok()) << done.error().message();
        for (const auto& e : entries) EXPECT_TRUE(read(e.name) == e.data) << e.name;
    } else {
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.error().message(),
                  "filesystem error: not enough free space in " + install_.string() + ": " + c.error);
        EXPECT_EQ(read("Wow.exe"), std::string(100'000, 'o')) << "nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workers, FreeSpaceForReplacedFiles,
    ::testing::Values(ReplacedCopies{"OneThreadHoldsTheLargestOldCopy", 1, 101'000, ""},
                      ReplacedCopies{"OneThreadOneByteShort", 1, 100'999, "101000 bytes needed, 100999 bytes free"},
                      ReplacedCopies{"TwoThreadsHoldBothOldCopies", 2, 151'000, ""},
                      ReplacedCopies{"TwoThreadsTakeTurnsWithRoomForOneOldCopy", 2, 101'000, ""},
                      ReplacedCopies{"TwoThreadsOneByteShortOfOneOldCopy", 2, 100'999,
                                     "101000 bytes needed, 100999 bytes free"}),
    [](const ::testing::TestParamInfo<ReplacedCopies>& info) { return std::string(info.param.label); });

// A folder of the install that leads to another file system (a linked Data folder on the
// shared-memory file system) has room of its own: each file system that entries land on is
// checked with its own figures, and named by a folder on it.
TEST_F(ParallelExtract, EachFileSystemIsCheckedWithItsOwnFigures) {
    std::optional<TempDir> shm;
    {
        ScopedEnv there("TMPDIR", "/dev/shm");
        if (fs::is_directory("/dev/shm")) shm.emplace();
    }
    struct stat install_st {
    }, shm_st{};
    ASSERT_EQ(::stat(install_.c_str(), &install_st), 0);
    if (!shm || ::stat(shm->path().c_str(), &shm_st) != 0 || shm_st.st_dev == install_st.st_dev)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    fs::create_directories(shm->path() / "Data");
    fs::create_directory_symlink(shm->path() / "Data", install_ / "Data");
    const std::vector<ZipEntry> entries{{"Wow.exe", noise(3'000, 1)}, {"Data/common.MPQ", noise(50'000, 2)}};
    std::map<std::uint64_t, std::uint64_t> free_on;
    ExtractOptions options = parallel();
    options.free_space = [&](const std::string&, std::uint64_t device) -> std::optional<std::uint64_t> {
        auto found = free_on.find(device);
        if (found == free_on.end()) return std::nullopt;
        return found->second;
    };

    // Room for everything on the install folder's file system, but not where Data leads.
    free_on = {{install_st.st_dev, 1'000'000}, {shm_st.st_dev, 20'000}};
    auto refused = extract(make_zip(entries), options);

    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "filesystem error: not enough free space in " + (install_ / "Data").string() +
                                             ": 48.8 KiB needed, 19.5 KiB free");
    EXPECT_FALSE(fs::exists(install_ / "Wow.exe")) << "nothing written";

    // Each has just the room for its own files.
    free_on = {{install_st.st_dev, 3'000}, {shm_st.st_dev, 50'000}};
    auto done = extract(make_zip(entries), options);

    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_TRUE(read("Wow.exe") == entries[0].data);
    EXPECT_TRUE(test::read_file(shm->path() / "Data/common.MPQ") == entries[1].data);
}

TEST(FreeSpace, ReadableSizes) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},       {1023, "1023 bytes"},
        {1024, "1.0 KiB"},       {1536, "1.5 KiB"},   {(15ull << 30) + (1ull << 29), "15.5 GiB"},
        {3ull << 40, "3.0 TiB"}, {~0ull, "16.0 EiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(readable_size(bytes), text) << bytes;
}

TEST(FreeSpace, WhatFitsPassesAndAFolderThatCannotTellPasses) {
    TempDir dir;
    EXPECT_TRUE(check_free_space(dir.path().string(), 0).ok());
    EXPECT_TRUE(check_free_space(dir.path().string(), 1024).ok());
    EXPECT_TRUE(check_free_space((dir.path() / "missing").string(), ~0ull).ok());
    auto refused = check_free_space(dir.path().string(), ~0ull);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message().rfind("filesystem error: not enough free space in " + dir.path().string() +
                                                  ": 16.0 EiB needed, ",
                                              0),
              0u)
        << refused.error().message();
}

}  // namespace
}  // namespace brisvale::client_install
