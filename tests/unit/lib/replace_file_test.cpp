#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "lib/files/replace_file.h"
#include "support/file_size_limit.h"
#include "support/names_in.h"
#include "support/noise.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

// A replacement killed while it writes (a closed window, a power loss) leaves its new file beside
// the target; the next replacement of that file removes it.
TEST(ReplaceFileContents, TheNextReplacementRemovesTheNewFileAKilledOneLeft) {
    TempDir dir;
    dir.write("realmlist.wtf", "set realmlist old");
    ASSERT_TRUE(test::killed_past_file_size(64 * 1024, [&] {
        (void)replace_file_contents(dir.path() / "realmlist.wtf", test::noise(256 * 1024));
    }));
    ASSERT_EQ(test::names_in(dir.path()).size(), 2u) << "the killed replacement leaves its new file";

    ASSERT_TRUE(replace_file_contents(dir.path() / "realmlist.wtf", "set realmlist new"));

    EXPECT_EQ(test::names_in(dir.path()), std::set<std::string>{"realmlist.wtf"});
    EXPECT_EQ(dir.read("realmlist.wtf"), "set realmlist new");
}

}  // namespace
}  // namespace brisvale
