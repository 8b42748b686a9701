/*
 * Checks how an untrusted-looking relative path is joined to an install root: which spellings
 * resolve, which are refused, and with what kind of error. A table of rows drives one
 * parameterized test against a fresh temporary folder, and separate tests cover what a row cannot
 * express: a missing root, embedded NUL bytes and a root reached through a symlink. A last group
 * runs the table's paths through both the full join and the variant that takes an already resolved
 * root, so the two cannot drift apart. A new path form therefore belongs in the table and in that
 * list.
 */
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "lib/install_path.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;
using Kind = InstallPathError::Kind;

// The expected pointer selects the branch of the test, and error is read only when that pointer is
// null. Rows that succeed can therefore leave error as {}, whatever enumerator that happens to be.
struct JoinCase {
    const char* name;
    const char* relative;
    const char* expected;  // relative to the canonical root; nullptr when an error is expected
    Kind error;
};

// Failures name the case by its path rather than by its bytes.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << '"' << c.relative << '"'; }

class JoinUnderRoot : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinUnderRoot, JoinsOrRefuses) {
    TempDir dir;
    const JoinCase& c = GetParam();
    auto joined = join_under_root(dir.path(), c.relative);
    // The join answers under the resolved root, so the expected path must start from the canonical
    // form too; a temporary folder that is itself reached through a link would otherwise compare
    // unequal.
    auto root = fs::canonical(dir.path());
    // This tests the pointer, not the text: an empty string is a success whose answer is the root
    // itself.
    if (c.expected) {
        ASSERT_TRUE(joined.ok()) << c.relative << ": " << joined.error().message();
        fs::path want = root;
        // Appending an empty path would add a trailing separator, and "/t/r/" does not equal
        // "/t/r" when compared as paths, so the empty row skips the append.
        if (*c.expected) want /= c.expected;
        EXPECT_EQ(joined.value(), want);
        EXPECT_TRUE(joined.value().native().starts_with(root.native()));
    } else {
        ASSERT_FALSE(joined.ok()) << c.relative << " joined to " << joined.value();
        EXPECT_EQ(joined.error().kind(), c.error) << c.relative;
    }
}

// Climbing is judged at each step, not only at the end: "a/../../x" goes to depth 1, back to 0,
// then above the root, and is refused although a name follows. "a/./b/.." stays inside and gives
// "a". A drive prefix at the start counts as Absolute, even in "C:x", while the same prefix after
// a component counts as Escapes.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinUnderRoot,
    ::testing::Values(JoinCase{"plain", "Data/enGB/realmlist.wtf", "Data/enGB/realmlist.wtf", {}},
                      JoinCase{"empty_is_the_root", "", "", {}}, JoinCase{"leading_dot", "./a", "a", {}},
                      JoinCase{"doubled_and_trailing_slashes", "a//b/", "a/b", {}},
                      JoinCase{"backslash_separates", "a\\b", "a/b", {}}, JoinCase{"climb_inside", "a/../b", "b", {}},
                      JoinCase{"dot_and_climb_back", "a/./b/..", "a", {}},
                      JoinCase{"three_dots_is_a_name", "...", "...", {}},
                      JoinCase{"climbs_out", "../x", nullptr, Kind::Escapes},
                      JoinCase{"climbs_out_after_descending", "a/../../x", nullptr, Kind::Escapes},
                      JoinCase{"parent_alone", "..", nullptr, Kind::Escapes},
                      // Backslashes separate as slashes do, so they climb as slashes do.
                      JoinCase{"backslash_climb_inside", "a\\..\\b", "b", {}},
                      JoinCase{"backslash_climbs_out", "..\\x", nullptr, Kind::Escapes},
                      JoinCase{"backslash_climbs_out_after_descending", "a\\..\\..\\x", nullptr, Kind::Escapes},
                      JoinCase{"mixed_separators_climb_out", "a/..\\..\\x", nullptr, Kind::Escapes},
                      JoinCase{"backslash_climbs_past_the_root", "a\\b\\..\\..\\..", nullptr, Kind::Escapes},
                      JoinCase{"drive_inside", "a/C:/b", nullptr, Kind::Escapes},
                      JoinCase{"drive_relative_inside", "a/c:x", nullptr, Kind::Escapes},
                      JoinCase{"drive_backslash", "C:\\x", nullptr, Kind::Absolute},
                      JoinCase{"drive_slash", "C:/x", nullptr, Kind::Absolute},
                      JoinCase{"unc_backslash", "\\\\server\\share\\x", nullptr, Kind::Absolute},
                      JoinCase{"unc_slash", "//server/share", nullptr, Kind::Absolute},
                      JoinCase{"posix_absolute", "/etc/x", nullptr, Kind::Absolute},
                      JoinCase{"backslash_rooted", "\\x", nullptr, Kind::Absolute},
                      JoinCase{"drive_relative", "C:x", nullptr, Kind::Absolute}),
    test::RowName());

// The root here does not exist, so getting Absolute shows that these forms are refused before the
// root is looked up.
TEST(JoinUnderRootErrors, AbsoluteComesBeforeTheRootIsExamined) {
    for (const char* rel : {"C:\\x", "\\\\server\\share", "/etc/passwd"}) {
        auto joined = join_under_root("/no/such/folder/anywhere", rel);
        ASSERT_FALSE(joined.ok());
        EXPECT_EQ(joined.error().kind(), Kind::Absolute) << rel;
    }
}

// With an existing root, "\x" and "C:x" give Absolute and "../x" gives Escapes, as the table
// shows. With a missing root all of them report the root instead, so these checks come after the
// root lookup. Moving them earlier would change which error the caller sees.
TEST(JoinUnderRootErrors, MissingRootIsReportedForRootlessAndDrivePaths) {
    for (const char* rel : {"Data", "\\x", "C:x", "../x"}) {
        auto joined = join_under_root("/no/such/folder/anywhere", rel);
        ASSERT_FALSE(joined.ok());
        EXPECT_EQ(joined.error().kind(), Kind::RootInaccessible) << rel;
        EXPECT_EQ(joined.error().message(),
                  "install root does not exist or is not accessible: No such file or directory (os error 2)");
    }
}

TEST(JoinUnderRootErrors, NulBytesAreRefused) {
    TempDir dir;
    // The explicit length keeps all three bytes; built from the bare literal, the string would end
    // at "a" and join without error.
    auto joined = join_under_root(dir.path(), std::string("a\0b", 3));
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error().kind(), Kind::Escapes);
    // Cut at the NUL, this root would name the existing temporary folder, so a join that passed it
    // on as a C string would wrongly succeed.
    std::string root = dir.path().string() + std::string("\0x", 2);
    auto bad_root = join_under_root(root, "a");
    ASSERT_FALSE(bad_root.ok());
    EXPECT_EQ(bad_root.error().kind(), Kind::RootInaccessible);
}

TEST(JoinUnderRootErrors, SymlinkedRootIsResolved) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    auto joined = join_under_root(dir.path() / "link", "x");
    ASSERT_TRUE(joined.ok());
    // The answer goes through "real", not "link": the root's own symlink is resolved before the
    // name is appended.
    EXPECT_EQ(joined.value(), fs::canonical(dir.path() / "real") / "x");
}

// The helper for callers that resolved the root once answers exactly as the full join does.
TEST(JoinUnderCanonicalRoot, AnswersAsJoinUnderRootDoes) {
    TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    // The elements are std::string so that the two entries with a NUL keep their full length. The
    // last one is both rooted and holds a NUL, so it also checks that both functions rank those
    // two refusals alike.
    for (const std::string& rel : std::initializer_list<std::string>{"Data/enGB/realmlist.wtf",
                                                                     "",
                                                                     "./a",
                                                                     "a//b/",
                                                                     "a\\b",
                                                                     "a/../b",
                                                                     "a/./b/..",
                                                                     "...",
                                                                     "../x",
                                                                     "a/../../x",
                                                                     "..",
                                                                     "a/C:/b",
                                                                     "a/c:x",
                                                                     "C:\\x",
                                                                     "C:/x",
                                                                     "\\\\server\\share\\x",
                                                                     "//server/share",
                                                                     "/etc/x",
                                                                     "\\x",
                                                                     "C:x",
                                                                     "a\\..\\b",
                                                                     "..\\x",
                                                                     "a\\..\\..\\x",
                                                                     "a/..\\..\\x",
                                                                     "a\\b\\..\\..\\..",
                                                                     std::string("a\0b", 3),
                                                                     std::string("\\x\0", 3)}) {
        auto full = join_under_root(dir.path(), rel);
        auto quick = join_under_canonical_root(root, rel);
        // This must stop the test on a mismatch, because the branches below read the value or the
        // error from both results on the strength of one check.
        ASSERT_EQ(full.ok(), quick.ok()) << rel;
        if (full.ok()) {
            EXPECT_EQ(full.value(), quick.value()) << rel;
        } else {
            EXPECT_EQ(full.error().kind(), quick.error().kind()) << rel;
        }
    }
}

TEST(InstallPathErrorText, MessagesAreExact) {
    EXPECT_EQ(InstallPathError::absolute().message(), "manifest path is absolute \u2014 only relative paths allowed");
    EXPECT_EQ(InstallPathError::escapes().message(), "path escapes install root");
    EXPECT_EQ(InstallPathError::root_inaccessible("boom").message(),
              "install root does not exist or is not accessible: boom");
}

}  // namespace
}  // namespace brisvale
