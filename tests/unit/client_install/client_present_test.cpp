#include "commands/client_install/client_present.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "commands/client_install/client_extract.h"
#include "support/temp_dir.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;

// A sparse file of that length: the size counts, the disk stays empty.
void sparse(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

TEST(ClientPresent, CountsRegularFilesUnderDataUpToFiveGib) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> sizes;
        bool present;
    };
    const Case cases[] = {
        {"one byte short", {kClientPresentThreshold - 1}, false},
        {"exactly the threshold", {kClientPresentThreshold}, true},
        {"over, split across files", {3ULL << 30, 2ULL << 30, 100}, true},
        {"under, split across files", {3ULL << 30, (2ULL << 30) - 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            sparse(dir.path() / "Data" / ("sub" + std::to_string(i)) / "common.MPQ", c.sizes[i]);
        }
        EXPECT_EQ(client_present(dir.path().string()), c.present);
    }
}

TEST(ClientPresent, TheMarkerMeansNoClientHoweverLargeData) {
    TempDir dir;
    sparse(dir.path() / "Data/common.MPQ", 6ULL << 30);
    ASSERT_TRUE(client_present(dir.path().string()));
    dir.write(kExtractMarkerName, kExtractMarkerText);
    EXPECT_FALSE(client_present(dir.path().string()));
    fs::remove(dir.path() / kExtractMarkerName);
    fs::create_directory(dir.path() / kExtractMarkerName);  // any kind of entry counts
    EXPECT_FALSE(client_present(dir.path().string()));
    fs::remove(dir.path() / kExtractMarkerName);
    fs::create_symlink(dir.path() / "nowhere", dir.path() / kExtractMarkerName);  // a link to nothing too
    EXPECT_FALSE(client_present(dir.path().string()));
}

TEST(ClientPresent, FilesReachedThroughLinksDoNotCount) {
    TempDir outside;
    sparse(outside.path() / "big/common.MPQ", 6ULL << 30);
    TempDir dir;
    fs::create_directories(dir.path() / "Data");
    fs::create_directory_symlink(outside.path() / "big", dir.path() / "Data/linked");
    fs::create_symlink(outside.path() / "big/common.MPQ", dir.path() / "Data/file-link.MPQ");
    EXPECT_FALSE(client_present(dir.path().string()));

    // Data itself may be a link to a folder.
    TempDir linked_root;
    fs::create_directory_symlink(outside.path() / "big", linked_root.path() / "Data");
    EXPECT_TRUE(client_present(linked_root.path().string()));
}

TEST(ClientPresent, NoFolderOrNoDataFolderIsNoClient) {
    TempDir dir;
    EXPECT_FALSE(client_present((dir.path() / "missing").string()));
    EXPECT_FALSE(client_present(dir.write("a-file", "x").string()));
    EXPECT_FALSE(client_present(dir.path().string()));  // no Data
    dir.write("Data", "a file named Data");
    EXPECT_FALSE(client_present(dir.path().string()));
}

}  // namespace
}  // namespace brisvale::client_install
