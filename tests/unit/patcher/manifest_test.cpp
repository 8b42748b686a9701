/*
 * Checks the manifest reader, the fixed texts of patch errors and HTTP statuses, and the options
 * of the HTTP client. The reader gives either a manifest or one error text with a position, and
 * PatchError puts its own prefix before that text. Everything runs on values in memory, with no
 * server or disk. Texts are compared whole, so a change in wording or in how positions are counted
 * fails here.
 */
#include "commands/patcher/manifest.h"

#include <gtest/gtest.h>

#include "commands/patcher/patch_error.h"
#include "commands/patcher/patcher_http.h"
#include "support/case_name.h"

namespace brisvale::patcher {
namespace {

TEST(Manifest, ObjectFormWithDefaultsAndUnknownKeys) {
    // Unknown keys are skipped at both levels, whatever they hold: the nested "comment" in the
    // manifest and "extra" in a file. The first file leaves out category and locale, which then
    // read as empty strings.
    auto m = parse_manifest(R"({"comment": {"any": [1, null]}, "expansion": "cata", "version": "7",
        "files": [{"path": "Data/a.mpq", "size": 0, "sha256": "AB", "url": "http://x/a", "extra": true},
                  {"path": "b", "size": 18446744073709551615, "sha256": "cd", "url": "u", "category": "addon",
                   "locale": "enGB"}]})");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->expansion, "cata");
    EXPECT_EQ(m->version, "7");
    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ(m->files.size(), 2u);
    EXPECT_EQ(m->files[0].path, "Data/a.mpq");
    EXPECT_EQ(m->files[0].size, 0u);
    EXPECT_EQ(m->files[0].category, "");
    EXPECT_EQ(m->files[0].locale, "");
    // This is 2^64 - 1, the largest value the field can hold. It must arrive exactly; a reader
    // going through double would round it to 2^64.
    EXPECT_EQ(m->files[1].size, 18446744073709551615ull);
    EXPECT_EQ(m->files[1].category, "addon");
    EXPECT_EQ(m->files[1].locale, "enGB");
    EXPECT_TRUE(m->deletions.empty());
}

TEST(Manifest, ArrayFormWithOptionalTailLeftOff) {
    // Position replaces the names: expansion, version, files, deletions, and within a file path,
    // size, sha256, url, category, locale. Optional values can be left off from the end only, so
    // the second file may give a category without a locale.
    auto m = parse_manifest(R"(["cata", "7", [["a", 1, "x", "u"], ["b", 2, "y", "v", "addon"]], ["old.txt"]])");
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_EQ(m->files.size(), 2u);
    EXPECT_EQ(m->files[1].category, "addon");
    EXPECT_EQ(m->files[1].locale, "");
    EXPECT_EQ(m->deletions, std::vector<std::string>{"old.txt"});
}

TEST(Manifest, EmptyFileListIsValid) {
    // JSON whitespace, carriage returns included, is allowed before and after the document; other
    // trailing characters are a fault.
    auto m = parse_manifest(" \r\n\t{\"expansion\":\"c\",\"version\":\"1\",\"files\":[]}\n ");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_TRUE(m->files.empty());
}

struct BadCase {
    const char* name;
    const char* document;
    const char* message;  // the reader's full text, position included
};

class ManifestMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(ManifestMalformed, ReportsTheFirstFaultWithItsPosition) {
    auto m = parse_manifest(GetParam().document);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), GetParam().message);
    // The reader's text must pass through the error unchanged, position included, behind the
    // prefix.
    EXPECT_EQ(PatchError::manifest_malformed(m.error()).message(),
              std::string("manifest is malformed: ") + GetParam().message);
}

// Columns count from 1 and start again after a newline. A missing field is reported at the closing
// brace: {"files":[]} is 12 characters long, hence column 12, and expansion is named although
// version is missing too. A wrong value is reported at its last character: 1024.0 fills columns 60
// to 65, so the fault is at 65. A locale of null is a fault even though the key may be left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestMalformed,
    ::testing::Values(
        BadCase{"both_names_missing", R"({"files":[]})", "missing field `expansion` at line 1 column 12"},
        BadCase{"files_missing", R"({"expansion":"c","version":"1"})", "missing field `files` at line 1 column 31"},
        BadCase{"file_sha_missing", R"({"expansion":"c","version":"1","files":[{"path":"a","size":1,"url":"u"}]})",
                "missing field `sha256` at line 1 column 71"},
        BadCase{"files_twice", R"({"expansion":"c","version":"1","files":[],"files":[]})",
                "duplicate field `files` at line 1 column 49"},
        BadCase{"locale_null",
                "{\"expansion\":\"c\",\"version\":\"1\",\"files\":[\n "
                "{\"path\":\"a\",\"size\":1,\"sha256\":\"x\",\"url\":\"u\",\"locale\":null}]}",
                "invalid type: null, expected a string at line 2 column 58"},
        BadCase{"size_fraction",
                R"({"expansion":"c","version":"1","files":[{"path":"a","size":1024.0,"sha256":"x","url":"u"}]})",
                "invalid type: floating point `1024.0`, expected u64 at line 1 column 65"},
        BadCase{"size_negative",
                R"({"expansion":"c","version":"1","files":[{"path":"a","size":-1,"sha256":"x","url":"u"}]})",
                "invalid value: integer `-1`, expected u64 at line 1 column 61"},
        BadCase{"size_as_text",
                R"({"expansion":"c","version":"1","files":[{"path":"a","size":"1","sha256":"x","url":"u"}]})",
                "invalid type: string \"1\", expected u64 at line 1 column 62"},
        BadCase{"file_not_a_record", R"({"expansion":"c","version":"1","files":["a"]})",
                "invalid type: string \"a\", expected struct ManifestFile at line 1 column 43"},
        BadCase{"manifest_not_a_record", R"(42)",
                "invalid type: integer `42`, expected struct Manifest at line 1 column 2"},
        BadCase{"short_array", R"(["c", "1"])",
                "invalid length 2, expected struct Manifest with 4 elements at line 1 column 10"},
        BadCase{"byte_order_mark", "\xEF\xBB\xBF{\"expansion\":\"c\",\"version\":\"1\",\"files\":[]}",
                "expected value at line 1 column 1"},
        BadCase{"second_value", R"({"expansion":"c","version":"1","files":[]} {})",
                "trailing characters at line 1 column 44"},
        BadCase{"cut_off", R"({"expansion":"c","version":"1","fil)", "EOF while parsing a string at line 1 column 35"}),
    test::RowName());

TEST(PatchErrorText, EveryVariantRendersItsFixedText) {
    // The detail has the same form that http_status_text returns, so a status line can be passed
    // straight in.
    EXPECT_EQ(PatchError::manifest_unreachable("HTTP 503 Service Unavailable").message(),
              "couldn't reach manifest server: HTTP 503 Service Unavailable");
    EXPECT_EQ(PatchError::download_failed("Data/a.mpq", "HTTP 404 Not Found").message(),
              "download failed for Data/a.mpq: HTTP 404 Not Found");
    // The dash is a single non-ASCII character, U+2014, and a plain hyphen would not match.
    EXPECT_EQ(PatchError::hash_mismatch("Data/a.mpq").message(),
              "hash mismatch for Data/a.mpq after retry \u2014 server may be corrupt");
    EXPECT_EQ(PatchError::write_failed("x").message(), "couldn't write to install folder: x");
    EXPECT_EQ(PatchError::unsafe_install_path("path escapes install root").message(),
              "install path is unsafe: path escapes install root");
    EXPECT_EQ(PatchError::install_root_missing("y").message(), "install root does not exist: y");
    EXPECT_EQ(PatchError::cancelled().message(), "operation cancelled by user");
    // Without an argument the text speaks of a patch operation; naming the HD switch changes the
    // wording but not the kind of refusal.
    EXPECT_EQ(PatchError::already_running().message(), "a patch operation is already running for this install folder");
    EXPECT_EQ(PatchError::already_running(FolderWork::HdSwitch).message(),
              "an HD switch is already running for this install folder");
}

TEST(PatchErrorText, StatusLines) {
    EXPECT_EQ(http_status_text(404), "HTTP 404 Not Found");
    EXPECT_EQ(http_status_text(503), "HTTP 503 Service Unavailable");
    // A code with no known reason phrase gets a placeholder, so the text keeps its three-part
    // shape.
    EXPECT_EQ(http_status_text(599), "HTTP 599 <unknown status code>");
}

TEST(PatcherClient, OptionsAreOurs) {
    auto o = patcher_client_options();
    // The version is part of this literal, so changing the client's user agent means changing this
    // line as well.
    EXPECT_EQ(o.user_agent, "tidewren-launcher/0.1.17");
    // Durations compare by length, not by unit, so 15000 milliseconds would also pass.
    EXPECT_EQ(o.connect_timeout, std::chrono::seconds(15));
    EXPECT_EQ(o.stall_timeout, std::chrono::seconds(30));
    EXPECT_FALSE(o.use_proxy);
    EXPECT_EQ(o.max_redirects, 10);
}

}  // namespace
}  // namespace brisvale::patcher
