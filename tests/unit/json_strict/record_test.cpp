// Typed records read as objects or arrays: unknown keys, repeated and missing fields, wrong
// types, and the positions of each fault.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/json_strict/json_strict.h"
#include "support/case_name.h"

namespace brisvale::json_strict {
namespace {

// Runs JSON text through parse_document with record specs and compares the filled struct, or the
// exact error text, with what is expected. A spec ties keys to member pointers and value readers,
// and specs nest: a manifest holds a list of file records, a cache holds a map of entry records.
// Tables of faults go through parameterized tests, while results that need several checks have
// tests of their own. Expected columns are positions in the input text, so a change to an input
// also changes the columns expected for it.
struct FileRec {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    std::string url;
    std::string category;
    // Stays an empty string when the key is absent, since the spec marks it optional. An explicit
    // null is still an error, because text() takes strings only.
    std::string locale;
};

struct ManifestRec {
    std::string expansion;
    std::string version;
    std::vector<FileRec> files;
    std::vector<std::string> deletions;
};

// The order of the fields is part of the format: the array form assigns values by position, so
// swapping two lines here changes what an array means. The optional fields come last, which lets
// an array leave them off its end.
const RecordSpec<FileRec> kFileSpec{"ManifestFile",
                                    {
                                        required_field("path", &FileRec::path, text()),
                                        required_field("size", &FileRec::size, u64()),
                                        required_field("sha256", &FileRec::sha256, text()),
                                        required_field("url", &FileRec::url, text()),
                                        optional_field("category", &FileRec::category, text()),
                                        optional_field("locale", &FileRec::locale, text()),
                                    }};

// Uses kFileSpec as the element reader, so that spec has to be defined above this one: globals
// within one source file are initialized from top to bottom. When several required fields are
// absent, the first one in this list is the one reported.
const RecordSpec<ManifestRec> kManifestSpec{"Manifest",
                                            {
                                                required_field("expansion", &ManifestRec::expansion, text()),
                                                required_field("version", &ManifestRec::version, text()),
                                                required_field("files", &ManifestRec::files,
                                                               list_of(record(kFileSpec))),
                                                optional_field("deletions", &ManifestRec::deletions, text_list()),
                                            }};

JsonResult<ManifestRec> read_manifest(std::string_view text) { return parse_document(text, record(kManifestSpec)); }

// Column just after the first occurrence of `token` on a one-line document.
std::string after(std::string_view doc, std::string_view token) {
    // The zero-based offset just past the token equals the one-based column of the token's last
    // character. In `[null]` the token `null` is found at 1 and has 4 characters, giving 5, the
    // column of the second `l`. The token must occur in the document, and its first occurrence
    // must be the one meant.
    return std::to_string(doc.find(token) + token.size());
}

// Unknown keys are skipped at both levels, the manifest and the file, whatever their values hold.
// Absent optional fields keep the values their struct starts with.
TEST(Record, ObjectWithUnknownKeysAndDefaults) {
    auto r = read_manifest(
        R"({"comment": {"nested": [1, {"deep": null}, "x"]}, "expansion": "cata", "version": "7",)"
        R"( "files": [{"path": "Data/a.MPQ", "size": 0, "sha256": "AB", "url": "https://m/a", "extra": [[], {}]}]})");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->expansion, "cata");
    EXPECT_EQ(r->version, "7");
    ASSERT_EQ(r->files.size(), 1u);
    EXPECT_EQ(r->files[0].path, "Data/a.MPQ");
    EXPECT_EQ(r->files[0].size, 0u);
    EXPECT_EQ(r->files[0].category, "");
    EXPECT_EQ(r->files[0].locale, "");
    EXPECT_TRUE(r->deletions.empty());
}

// The second file gives four of six values and the first gives all six: an array may stop early as
// long as the values left off belong to optional fields.
TEST(Record, ArrayFormInDeclarationOrder) {
    auto r =
        read_manifest(R"(["cata", "7", [["a", 5, "ab", "u", "addon", "deDE"], ["b", 6, "cd", "v"]], ["old.txt"]])");
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(r->files.size(), 2u);
    EXPECT_EQ(r->files[0].category, "addon");
    EXPECT_EQ(r->files[0].locale, "deDE");
    EXPECT_EQ(r->files[1].size, 6u);
    EXPECT_EQ(r->files[1].locale, "");
    EXPECT_EQ(r->deletions, std::vector<std::string>{"old.txt"});
}

// The number is 2^64 - 1, the top of the range. The fault table holds the next number up, which is
// refused.
TEST(Record, LargestSizeAccepted) {
    auto r = read_manifest(
        R"({"expansion":"c","version":"1","files":[{"path":"a","size":18446744073709551615,"sha256":"x","url":"u"}]})");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->files[0].size, 18446744073709551615ull);
}

struct RecordFault {
    const char* name;
    std::string input;
    std::string message;
};

class ManifestFault : public ::testing::TestWithParam<RecordFault> {};

// The whole message is compared, so a change of wording, line or column fails the row. The input
// is printed with a failure because the message alone does not show which text was read.
TEST_P(ManifestFault, ReportsTextAndPosition) {
    const auto& c = GetParam();
    auto r = read_manifest(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error().message(), c.message) << c.input;
}

// This head is 40 characters long, so the first character of the files list stands at column 41.
// Rows that add to kHead.size() rely on the head staying on one line.
const std::string kHead = R"({"expansion":"c","version":"1","files":[)";
// Wraps the members of a single file in an otherwise complete manifest, so the fault reported is
// the one planted in that file.
std::string file_doc(std::string_view file_members) { return kHead + "{" + std::string(file_members) + "}]}"; }

std::vector<RecordFault> manifest_faults() {
    std::vector<RecordFault> v;
    // Both `expansion` and `version` are absent, and the first declared is named. Column 12 is the
    // closing brace: a field counts as missing only once the object has ended.
    v.push_back({"both_leading_fields_missing", R"({"files":[]})", "missing field `expansion` at line 1 column 12"});
    v.push_back({"missing_field_points_after_brace", "{\"expansion\":\"c\",\n\"files\":[]\n}  ",
                 "missing field `version` at line 3 column 1"});
    // Column 49 is the closing quote of the second `files` key, so the repeat is found before its
    // value is read.
    v.push_back({"files_twice", R"({"expansion":"c","version":"1","files":[],"files":[]})",
                 "duplicate field `files` at line 1 column 49"});
    // The second key closes at column 20, but the blank after it is counted too, giving 21. The
    // stray "x" further on would be a syntax error, yet the repeated key wins because it comes
    // first.
    v.push_back({"duplicate_reported_before_later_faults", R"({"files":[] ,"files" :[] "x"})",
                 "duplicate field `files` at line 1 column 21"});
    // A scalar of the wrong type is placed at its last character, here the 5 in column 14.
    v.push_back({"text_field_holds_number", R"({"expansion":5})",
                 "invalid type: integer `5`, expected a string at line 1 column 14"});
    // A list or object of the wrong type is placed one column before its opening bracket: the
    // bracket is at 14 and the error says 13. Compare the scalar row above, which points at the
    // value itself.
    v.push_back({"text_field_holds_list", R"({"expansion":[1]})",
                 "invalid type: sequence, expected a string at line 1 column 13"});
    {
        // Optional means the key may be left out, not that its value may be null.
        auto doc = file_doc(R"("path":"a","size":1,"sha256":"x","url":"u","locale":null)");
        v.push_back(
            {"locale_null", doc, "invalid type: null, expected a string at line 1 column " + after(doc, "null")});
    }
    {
        // A fraction makes the number floating point even when it is zero, so 1024.0 is refused
        // although its value is whole.
        auto doc = file_doc(R"("path":"a","size":1024.0,"sha256":"x","url":"u")");
        v.push_back({"size_with_fraction", doc,
                     "invalid type: floating point `1024.0`, expected u64 at line 1 column " + after(doc, "1024.0")});
    }
    {
        // A negative integer has the right type but lies outside the range, so the text says
        // `invalid value` where the neighbouring rows say `invalid type`.
        auto doc = file_doc(R"("path":"a","size":-1,"sha256":"x","url":"u")");
        v.push_back(
            {"size_negative", doc, "invalid value: integer `-1`, expected u64 at line 1 column " + after(doc, "-1")});
    }
    {
        // An exponent also makes a number floating point. The message shows the value that was
        // read, 1000.0, while the column is still counted on the source text `1e3`.
        auto doc = file_doc(R"("path":"a","size":1e3,"sha256":"x","url":"u")");
        v.push_back({"size_with_exponent", doc,
                     "invalid type: floating point `1000.0`, expected u64 at line 1 column " + after(doc, "1e3")});
    }
    {
        // This is 2^64, one above the largest u64, so it is read as floating point. The message
        // prints the shortest digits that identify that double and fills up with zeros, hence
        // ...552000.0 instead of ...551616.
        auto doc = file_doc(R"("path":"a","size":18446744073709551616,"sha256":"x","url":"u")");
        v.push_back({"size_beyond_u64", doc,
                     "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column " +
                         after(doc, "18446744073709551616")});
    }
    {
        auto doc = file_doc(R"("path":"a","size":"12","sha256":"x","url":"u")");
        v.push_back({"size_as_text", doc,
                     "invalid type: string \"12\", expected u64 at line 1 column " + after(doc, "\"12\"")});
    }
    {
        auto doc = file_doc(R"("path":"a","size":true,"sha256":"x","url":"u")");
        v.push_back({"size_as_boolean", doc,
                     "invalid type: boolean `true`, expected u64 at line 1 column " + after(doc, "true")});
    }
    {
        // The token includes the brace after "x", because a missing field is placed at the brace
        // that closes its own object, not the manifest's.
        auto doc = file_doc(R"("path":"a","size":1,"sha256":"x")");
        v.push_back({"file_without_url", doc, "missing field `url` at line 1 column " + after(doc, "\"x\"}")});
    }
    {
        // The token runs through the second key to make it unique; searching for "path" alone
        // would find the first key.
        auto doc = file_doc(R"("path":"a","path":"b")");
        v.push_back(
            {"file_path_twice", doc, "duplicate field `path` at line 1 column " + after(doc, R"("path":"a","path")")});
    }
    v.push_back({"whole_document_a_string", "\"x\"",
                 "invalid type: string \"x\", expected struct Manifest at line 1 column 3"});
    v.push_back({"whole_document_null", "null", "invalid type: null, expected struct Manifest at line 1 column 4"});
    // The opening brace is at column 10 and the error points at 9, as for other lists and objects
    // of the wrong type.
    v.push_back({"files_is_object", R"({"files":{}})", "invalid type: map, expected a sequence at line 1 column 9"});
    // The 5 directly follows the 40 characters of the head, so the column is 41.
    v.push_back({"file_is_number", kHead + "5]}",
                 "invalid type: integer `5`, expected struct ManifestFile at line 1 column " +
                     std::to_string(kHead.size() + 1)});
    v.push_back({"deletion_not_text", R"({"deletions":[1]})",
                 "invalid type: integer `1`, expected a string at line 1 column 15"});
    // The length is the number of values present, 2, while the 4 counts the optional `deletions`
    // as well. Column 12 is the closing bracket.
    v.push_back({"array_too_short", R"(["cata","1"])",
                 "invalid length 2, expected struct Manifest with 4 elements at line 1 column 12"});
    // Four values fill the four fields. A fifth is reported as trailing characters at its own
    // position, column 19, and not as a wrong length.
    v.push_back({"array_too_long", R"(["cata","1",[],[],5])", "trailing characters at line 1 column 19"});
    // `["a",1]` has 7 characters after the head, which puts its closing bracket at column 47.
    v.push_back({"file_array_too_short", kHead + R"(["a",1]]})",
                 "invalid length 2, expected struct ManifestFile with 6 elements at line 1 column " +
                     std::to_string(kHead.size() + 7)});
    // The first array is complete without `deletions`, so the fault is the second document, which
    // starts at column 17 after one blank.
    v.push_back({"second_document", R"(["cata","1",[]] {})", "trailing characters at line 1 column 17"});
    v.push_back({"cut_off", R"({"expansion":"c","ver)", "EOF while parsing a string at line 1 column 21"});
    // Skipped values are still checked for syntax: the second comma, at column 12, stands where a
    // value is due.
    v.push_back(
        {"unknown_key_holds_bad_syntax", R"({"note":[1,,2],"expansion":"c"})", "expected value at line 1 column 12"});
    v.push_back({"byte_order_mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestFault, ::testing::ValuesIn(manifest_faults()), test::RowName());

// A record whose one field is optional, written as an object or an array of at most one value.
struct FlagsRec {
    // A set, so repeats in the input list collapse and are not an error.
    std::set<std::string> disabled;
};
const RecordSpec<FlagsRec> kFlagsSpec{"FeaturesFile", {optional_field("disabled", &FlagsRec::disabled, text_set())}};

struct FlagsCase {
    const char* name;
    std::string input;
    std::set<std::string> disabled;  // when `message` is empty
    std::string message;
};

class SetRecord : public ::testing::TestWithParam<FlagsCase> {};

// An empty message marks a row that must succeed; otherwise `disabled` in the row is ignored and
// the error text is compared.
TEST_P(SetRecord, ReadsOrFails) {
    const auto& c = GetParam();
    auto r = parse_document(c.input, record(kFlagsSpec));
    if (c.message.empty()) {
        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r->disabled, c.disabled);
    } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), c.message);
    }
}

// Both empty forms are valid because the one field is optional. `["x"]` fails since its first
// element stands for the field itself, which must be a list; `[["x"]]` is the right form. In
// `[["a"],` the comma at column 7 follows the last field, so it counts as trailing characters even
// though the text ends there.
INSTANTIATE_TEST_SUITE_P(
    Table, SetRecord,
    ::testing::Values(
        FlagsCase{"empty_object", "{}", {}, ""}, FlagsCase{"empty_array", "[]", {}, ""},
        FlagsCase{"object_with_extra_key", R"({"other":{"a":1},"disabled":["b","a","b"]})", {"a", "b"}, ""},
        FlagsCase{"array_of_one_list", R"([["x"]])", {"x"}, ""},
        FlagsCase{"array_of_texts",
                  R"(["x"])",
                  {},
                  "invalid type: string \"x\", expected a sequence at line 1 column 4"},
        FlagsCase{"array_of_two_lists", R"([[],[]])", {}, "trailing characters at line 1 column 5"},
        FlagsCase{"disabled_null",
                  R"({"disabled":null})",
                  {},
                  "invalid type: null, expected a sequence at line 1 column 16"},
        FlagsCase{"disabled_twice",
                  R"({"disabled":[],"disabled":[]})",
                  {},
                  "duplicate field `disabled` at line 1 column 25"},
        FlagsCase{"top_level_null", "null", {}, "invalid type: null, expected struct FeaturesFile at line 1 column 4"},
        FlagsCase{"comma_after_last_field", R"([["a"],)", {}, "trailing characters at line 1 column 7"}),
    test::RowName());

// With a single field the message says `1 element`, not `1 elements`.
TEST(SetRecordLength, SingularElementWording) {
    struct One {
        std::string a;
    };
    const RecordSpec<One> spec{"One", {required_field("a", &One::a, text())}};
    auto r = parse_document("[]", record(spec));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "invalid length 0, expected struct One with 1 element at line 1 column 2");
}

// Map of records, as the file-hash cache holds them.
struct EntryRec {
    std::uint64_t mtime_ms = 0;
    std::uint64_t size = 0;
    std::string sha256;
};
// The map's keys are free text taken from the input, unlike record fields, whose names are fixed
// by the spec.
struct CacheRec {
    std::unordered_map<std::string, EntryRec> entries;
};
const RecordSpec<EntryRec> kEntrySpec{"CacheEntry",
                                      {required_field("mtime_ms", &EntryRec::mtime_ms, u64()),
                                       required_field("size", &EntryRec::size, u64()),
                                       required_field("sha256", &EntryRec::sha256, text())}};
const RecordSpec<CacheRec> kCacheSpec{"OnDisk",
                                      {required_field("entries", &CacheRec::entries, map_of(record(kEntrySpec)))}};

// A repeated map key is allowed, whereas a repeated record field is an error. The second `k`
// replaces the first as a whole, so [3,4,"y"] leaves nothing behind and two entries remain. The
// escaped quote in the first key is decoded before it is stored.
TEST(MapOfRecords, LaterKeyWinsAndArrayFormsMix) {
    auto r = parse_document(
        R"({"entries":{"a\"b":{"mtime_ms":1,"size":2,"sha256":"x"},"k":[3,4,"y"],"k":{"sha256":"z","size":6,"mtime_ms":5}}})",
        record(kCacheSpec));
    ASSERT_TRUE(r.ok()) << r.error().message();
    ASSERT_EQ(r->entries.size(), 2u);
    EXPECT_EQ(r->entries.at("a\"b").size, 2u);
    EXPECT_EQ(r->entries.at("k").mtime_ms, 5u);
    EXPECT_EQ(r->entries.at("k").sha256, "z");
}

// The outer array is the array form of the cache record, with the map as its first value. Column
// 29 is the brace that closes the entry lacking `sha256`.
TEST(MapOfRecords, OneBrokenEntryFailsTheWhole) {
    auto r = parse_document(R"([{"a":{"mtime_ms":1,"size":2}}])", record(kCacheSpec));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "missing field `sha256` at line 1 column 29");
}

// Records may be written as arrays, but a map may not, even an empty one.
TEST(MapOfRecords, EntriesMustBeAnObject) {
    auto r = parse_document(R"({"entries":[]})", record(kCacheSpec));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "invalid type: sequence, expected a map at line 1 column 11");
}

struct Toggle {
    bool on = false;
    std::optional<std::string> note;
};
// nullable() wraps the reader so that null gives an empty optional. optional_field covers the
// other case, a key that is absent.
const RecordSpec<Toggle> kToggleSpec{"Toggle",
                                     {required_field("on", &Toggle::on, boolean()),
                                      optional_field("note", &Toggle::note, nullable(text()))}};

TEST(Scalars, BooleanAndNullable) {
    auto ok = parse_document(R"({"on":true,"note":null})", record(kToggleSpec));
    ASSERT_TRUE(ok.ok()) << ok.error().message();
    EXPECT_TRUE(ok->on);
    EXPECT_FALSE(ok->note.has_value());
    auto noted = parse_document(R"([false,"hi"])", record(kToggleSpec));
    ASSERT_TRUE(noted.ok()) << noted.error().message();
    EXPECT_EQ(noted->note, "hi");
    auto bad = parse_document(R"({"on":"yes"})", record(kToggleSpec));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message(), "invalid type: string \"yes\", expected a boolean at line 1 column 11");
    // A wrong type under nullable() is described by the inner reader: the text asks for a string
    // and does not mention null.
    auto bad_note = parse_document(R"({"on":false,"note":7})", record(kToggleSpec));
    ASSERT_FALSE(bad_note.ok());
    EXPECT_EQ(bad_note.error().message(), "invalid type: integer `7`, expected a string at line 1 column 20");
}

// parse_value refuses nesting beyond 127 levels, but skipping an unknown value has no such limit
// and must not use stack space per level. `on` comes after the junk to show that reading resumes
// at the right place.
TEST(Skipping, DeeplyNestedUnknownValueDoesNotExhaustTheStack) {
    std::string doc = R"({"junk":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"on":true})";
    auto r = parse_document(doc, record(kToggleSpec));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r->on);
}

// The escapes in the skipped text are well formed but do not pair up as surrogates. That matters
// only when text is decoded and kept, as the second document shows: it fails at column 25, the
// last hex digit.
TEST(Skipping, LoneSurrogateInSkippedTextIsNotChecked) {
    auto r = parse_document(R"({"junk":"\uDC00 \uD800","on":true})", record(kToggleSpec));
    ASSERT_TRUE(r.ok()) << r.error().message();
    auto kept = parse_document(R"({"on":true,"note":"\uDC00"})", record(kToggleSpec));
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().message(), "lone leading surrogate in hex escape at line 1 column 25");
}

// Skipping relaxes depth and surrogate checks, not grammar. Punctuation, key types, escapes and
// number forms inside an unknown value fail with the same texts as elsewhere.
TEST(Skipping, UnknownValueSyntaxFaultsAreReported) {
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {R"({"junk":{"a" 1},"on":true})", "expected `:` at line 1 column 14"},
        {R"({"junk":{1:1},"on":true})", "key must be a string at line 1 column 10"},
        {R"({"junk":[1 2],"on":true})", "expected `,` or `]` at line 1 column 12"},
        {R"({"junk":[1,2)", "EOF while parsing a list at line 1 column 12"},
        {R"({"junk":"a\x"})", "invalid escape at line 1 column 12"},
        {R"({"junk":01})", "invalid number at line 1 column 10"},
    };
    for (const auto& c : cases) {
        auto r = parse_document(c.input, record(kToggleSpec));
        ASSERT_FALSE(r.ok()) << c.input;
        EXPECT_EQ(r.error().message(), c.message) << c.input;
    }
}

}  // namespace
}  // namespace brisvale::json_strict
