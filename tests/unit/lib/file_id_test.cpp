/*
 * Checks that a file's identity belongs to the file and not to its path, whether asked by path or
 * by open descriptor, and that saturating_add stops at the 64-bit maximum instead of wrapping.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/files/file_id.h"
#include "lib/files/unique_fd.h"
#include "lib/saturating_add.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

TEST(FileId, OneFileByEverySpellingAndOnlyThatFile) {
    TempDir dir;
    const fs::path file = dir.write("data/file", "x");
    dir.write("data/other", "y");
    // A relative link target is resolved from the folder that holds the link, so this works from
    // any working directory.
    fs::create_directory_symlink("data", dir.path() / "alias");

    const auto id = file_id(file);
    ASSERT_TRUE(id);
    EXPECT_EQ(file_id(dir.path() / "alias" / "file"), id);
    EXPECT_EQ(file_id(dir.path() / "data" / ".." / "data" / "file"), id);
    EXPECT_NE(file_id(dir.path() / "data" / "other"), id);
    EXPECT_EQ(file_id(dir.path() / "alias"), file_id(dir.path() / "data"));

    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    EXPECT_EQ(file_id(fd.get()), id);
    // Removing the name leaves the file alive while fd is open.
    fs::remove(file);
    EXPECT_EQ(file_id(fd.get()), id) << "an open file keeps its identity after its name goes";
    EXPECT_FALSE(file_id(file));
    EXPECT_FALSE(file_id(-1));
}

TEST(SaturatingAdd, StopsAtTheLargestValue) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(saturating_add(2, 3), 5u);
    EXPECT_EQ(saturating_add(kMax - 1, 1), kMax);
    // Plain unsigned addition would wrap to 0 here, while the line above reaches the maximum
    // exactly.
    EXPECT_EQ(saturating_add(kMax - 1, 2), kMax);
    EXPECT_EQ(saturating_add(kMax, kMax), kMax);
}

}  // namespace
}  // namespace brisvale
