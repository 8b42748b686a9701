#include "commands/patcher/patch_folder_guard.h"

#include <gtest/gtest.h>

#include <optional>

namespace brisvale::patcher {
namespace {

TEST(PatchFolderGuard, OneHolderPerFolderUntilItEnds) {
    const std::filesystem::path a = "/srv/games/a";
    const std::filesystem::path b = "/srv/games/b";
    {
        auto first = PatchFolderGuard::claim(a);
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(PatchFolderGuard::claim(a).has_value());
        auto other = PatchFolderGuard::claim(b);
        EXPECT_TRUE(other.has_value());

        // Moving the guard keeps the folder held; only the last holder's end frees it.
        std::optional<PatchFolderGuard> moved(std::move(*first));
        first.reset();
        EXPECT_FALSE(PatchFolderGuard::claim(a).has_value());
    }
    EXPECT_TRUE(PatchFolderGuard::claim(a).has_value());
    EXPECT_TRUE(PatchFolderGuard::claim(b).has_value());
}

}  // namespace
}  // namespace brisvale::patcher
