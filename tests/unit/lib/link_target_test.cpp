#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "lib/files/link_target.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

struct LinkCase {
    const char* name;
    const char* link_to;             // the link made at "asked"; nullptr: no link
    const char* expected;            // the answer, relative to the canonical folder; nullptr: an error
    std::optional<int> errnum = {};  // the error's errno
};

class FileBehindLink : public ::testing::TestWithParam<LinkCase> {};

// The folder holds "file" and "sub/file", "sub/to-nothing" that leads to "sub/none", which does
// not exist, and "loop-a" and "loop-b" that lead to each other.
TEST_P(FileBehindLink, FollowsTheWholeChainOrSaysWhyNot) {
    const LinkCase& c = GetParam();
    TempDir dir;
    dir.write("file", "x");
    dir.write("sub/file", "y");
    fs::create_symlink("file", dir.path() / "sub" / "to-file");
    fs::create_symlink("none", dir.path() / "sub" / "to-nothing");
    fs::create_symlink("loop-b", dir.path() / "loop-a");
    fs::create_symlink("loop-a", dir.path() / "loop-b");
    const fs::path asked = dir.path() / "asked";
    if (c.link_to) fs::create_symlink(c.link_to, asked);

    auto got = file_behind_link(asked);

    if (c.expected) {
        ASSERT_TRUE(got.ok()) << got.error();
        const fs::path want = c.link_to ? fs::canonical(dir.path()) / c.expected : asked;
        EXPECT_EQ(got.value(), want);
    } else {
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), *c.errnum);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileBehindLink,
                         ::testing::Values(LinkCase{"no_file_is_its_own_answer", nullptr, "asked"},
                                           LinkCase{"a_link_to_a_file", "file", "file"},
                                           LinkCase{"a_chain_of_links_through_a_folder", "sub/to-file", "sub/file"},
                                           LinkCase{"a_link_to_a_folder_is_resolved_too", "sub", "sub"},
                                           // A writer creates the file where the link leads.
                                           LinkCase{"a_dangling_link", "missing", "missing"},
                                           LinkCase{"a_chain_ending_in_no_file", "sub/to-nothing", "sub/none"},
                                           LinkCase{"a_link_into_a_missing_folder", "none/missing", nullptr, ENOENT},
                                           LinkCase{"a_link_through_a_file", "file/missing", nullptr, ENOTDIR},
                                           LinkCase{"a_loop", "loop-a", nullptr, ELOOP}),
                         test::RowName{});

TEST(FileBehindLink, APlainFileIsItsOwnAnswer) {
    TempDir dir;
    const fs::path file = dir.write("plain", "x");
    auto got = file_behind_link(file);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), file);
}

}  // namespace
}  // namespace brisvale
