/*
 * Checks how a set of disabled entries is read from and written to one JSON file in a folder, and
 * how paths are lower-cased. Reading has no error channel: a missing file, or a document that
 * departs from the accepted forms, gives an empty set. Writing returns a status, and the tests
 * then look at what is left on disk after success and after failure. Each test that touches the
 * disk makes its own TempDir, so the tests share no state and can run in any order.
 */
#include "commands/patcher/features_file.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/temp_dir.h"

namespace brisvale::patcher {
namespace {

using Set = std::set<std::string>;

struct ReadCase {
    const char* name;
    const char* contents;
    // Empty stands both for a valid document with nothing disabled and for a rejected one; the
    // reader's result does not tell them apart.
    Set expected;
};

class FeaturesFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FeaturesFileRead, ReadsTheSetOrNothing) {
    TempDir dir;
    dir.write(kFeaturesFileName, GetParam().contents);
    EXPECT_EQ(read_features_file(dir.path()), GetParam().expected);
}

// One fault discards the whole set: ["a", 1] gives {}, not {"a"}. In the array form the outer
// array's first position holds the disabled list, so [["a", "b"]] is accepted, while ["a", "b"]
// puts a string where that list belongs and [["a"], ["b"]] has one position too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeaturesFileRead,
    ::testing::Values(
        ReadCase{"empty_file", "", {}}, ReadCase{"blanks_only", " \n\t\r ", {}}, ReadCase{"null_value", "null", {}},
        ReadCase{"empty_object", "{}", {}}, ReadCase{"empty_array", "[]", {}},
        ReadCase{"disabled_null", R"({"disabled": null})", {}}, ReadCase{"disabled_string", R"({"disabled": "a"})", {}},
        ReadCase{"disabled_object", R"({"disabled": {}})", {}},
        ReadCase{"element_not_string", R"({"disabled": ["a", 1]})", {}},
        ReadCase{"duplicate_and_descending", R"({"disabled": ["b/x", "a/y", "b/x"]})", {"a/y", "b/x"}},
        ReadCase{"extra_key_skipped", R"({"note": {"deep": [1, 2]}, "disabled": ["a"]})", {"a"}},
        ReadCase{"disabled_twice", R"({"disabled": ["a"], "disabled": ["b"]})", {}},
        ReadCase{"array_form", R"([["a", "b"]])", {"a", "b"}}, ReadCase{"bare_list_of_strings", R"(["a", "b"])", {}},
        ReadCase{"array_form_second_element", R"([["a"], ["b"]])", {}},
        ReadCase{"trailing_characters", R"({"disabled": ["a"]} x)", {}},
        ReadCase{"byte_order_mark", "\xEF\xBB\xBF{\"disabled\": [\"a\"]}", {}},
        ReadCase{"invalid_utf8_in_string", "{\"disabled\": [\"\xFF\"]}", {}},
        ReadCase{"kept_as_written", R"({"disabled": ["Data/X.MPQ", " a\\b "]})", {" a\\b ", "Data/X.MPQ"}}),
    test::RowName());

TEST(FeaturesFile, MissingFileOrFolderReadsEmpty) {
    TempDir dir;
    EXPECT_TRUE(read_features_file(dir.path()).empty());
    // A folder bearing the file's name makes the path exist while still not being readable as a
    // file.
    std::filesystem::create_directories(dir.path() / kFeaturesFileName);
    EXPECT_TRUE(read_features_file(dir.path()).empty());
}

TEST(FeaturesFile, EmptySetIsThreeLines) {
    auto text = features_file_text({});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "{\n  \"disabled\": []\n}");
}

TEST(FeaturesFile, EntriesOnePerLineInByteOrderWithEscapes) {
    // Output follows byte order, not the order given: 0x61 (a) sorts before 0x62 (b). Quote,
    // backslash and tab are escaped, but the two bytes C3 A9 stay as raw UTF-8.
    auto text = features_file_text({"b/\xC3\xA9.mpq", "a\"q\\\t/x"});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "{\n  \"disabled\": [\n    \"a\\\"q\\\\\\t/x\",\n    \"b/\xC3\xA9.mpq\"\n  ]\n}");
}

TEST(FeaturesFile, WriteThenReadRoundTripsAndDropsOtherKeys) {
    TempDir dir;
    // The set carries just the disabled entries, so the "other" key is lost once the file is
    // rewritten from it.
    dir.write(kFeaturesFileName, R"({"other": 1, "disabled": ["z", "a"]})");
    auto set = read_features_file(dir.path());
    set.insert("data/cache/soundcache-patch-15595.mpq");
    ASSERT_TRUE(write_features_file(dir.path(), set).ok());
    EXPECT_EQ(dir.read(kFeaturesFileName),
              "{\n  \"disabled\": [\n    \"a\",\n    \"data/cache/soundcache-patch-15595.mpq\",\n    \"z\"\n  ]\n}");
    EXPECT_EQ(read_features_file(dir.path()), set);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".brisvale-features.json.brisvale-tmp"));
}

TEST(FeaturesFile, InvalidUtf8IsASerialisationFailure) {
    TempDir dir;
    // The byte FF cannot occur in UTF-8, so no JSON text can be made and the write stops before
    // the target file exists.
    auto result = write_features_file(dir.path(), {"\xFF"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, FeaturesWriteError::Kind::Serialize);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kFeaturesFileName));
}

TEST(FeaturesFile, WriteIntoMissingFolderIsAnIoFailureAndLeavesNothing) {
    TempDir dir;
    auto result = write_features_file(dir.path() / "missing", {"a"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, FeaturesWriteError::Kind::Io);
    EXPECT_NE(result.error().message.find("(os error 2)"), std::string::npos);
}

TEST(FeaturesFile, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    dir.write(kFeaturesFileName, R"({"disabled": ["keep"]})");
    // A folder where the temporary file would go makes the write fail before the rename.
    std::filesystem::create_directories(dir.path() / ".brisvale-features.json.brisvale-tmp");
    EXPECT_FALSE(write_features_file(dir.path(), {"new"}).ok());
    EXPECT_EQ(read_features_file(dir.path()), Set{"keep"});
}

struct LowerCase {
    const char* in;
    const char* out;
};

TEST(FeaturesFile, LowercasePathIsFullUnicode) {
    // Case mapping depends on context and may change the length. Capital sigma CE A3 becomes CF 82
    // at the end of a word but CF 83 at its start, and the two bytes C4 B0 become three, i plus CC
    // 87. A backslash is kept and not turned into a slash.
    for (auto c : {LowerCase{"Data/Cache/SoundCache-patch-15595.MPQ", "data/cache/soundcache-patch-15595.mpq"},
                   LowerCase{"\xC3\x84rger/\xC3\x9C.txt", "\xC3\xA4rger/\xC3\xBC.txt"},
                   LowerCase{"\xCE\x9F\xCE\xA3/\xCE\xA3\xCE\x91", "\xCE\xBF\xCF\x82/\xCF\x83\xCE\xB1"},
                   LowerCase{"\xC4\xB0", "i\xCC\x87"}, LowerCase{"a\\B", "a\\b"}}) {
        EXPECT_EQ(lowercase_path(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace brisvale::patcher
