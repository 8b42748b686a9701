#include "commands/patcher/patch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/patcher/features_file.h"
#include "patcher_fixtures.h"
#include "support/noise.h"
#include "support/temp_dir.h"

namespace brisvale::patcher {
namespace {

using test::sha256_of;
using testing::manifest_file;

std::vector<PatchAction> actions(const Plan& plan) {
    std::vector<PatchAction> out;
    for (const auto& e : plan) out.push_back(e.action);
    return out;
}

std::uint64_t mtime_ms(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return mtime_ms_of(st);
}

class PatchPlan : public ::testing::Test {
protected:
    Result<Plan, PatchError> plan(const Manifest& m, bool repair = false, std::string_view locale = "enGB",
                                  unsigned threads = 0) {
        return plan_patch(m, dir.path(), locale, cache, PlanOptions{repair, threads});
    }
    Manifest manifest(std::vector<ManifestFile> files) { return Manifest{"cata", "1", std::move(files), {}}; }

    TempDir dir;
    HashCache cache{dir.path() / "unused-cache.json", {}};
};

TEST_F(PatchPlan, MissingSizeAndDigestDecisions) {
    dir.write("ok.bin", "right");
    dir.write("short.bin", "tiny");
    dir.write("wrong.bin", "WRONG");
    auto result = plan(manifest({manifest_file("missing.bin", "abc"), manifest_file("ok.bin", "right"),
                                 manifest_file("short.bin", "longer content"), manifest_file("wrong.bin", "right")}));
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(actions(result.value()),
              (std::vector{PatchAction::Download, PatchAction::Skip, PatchAction::Replace, PatchAction::Replace}));
    // Every hashed file is recorded with its own digest, also one that does not match.
    EXPECT_EQ(cache.lookup("ok.bin")->sha256, sha256_of("right"));
    EXPECT_EQ(cache.lookup("wrong.bin")->sha256, sha256_of("WRONG"));
    EXPECT_EQ(cache.lookup("wrong.bin")->mtime_ms, mtime_ms(dir.path() / "wrong.bin"));
    // A file of the wrong size is never read.
    EXPECT_FALSE(cache.lookup("short.bin"));
    EXPECT_FALSE(cache.lookup("missing.bin"));
}

TEST_F(PatchPlan, UpperCaseManifestDigestMatches) {
    dir.write("a", "bytes");
    auto f = manifest_file("a", "bytes");
    for (auto& c : f.sha256) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto result = plan(manifest({f}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
}

TEST_F(PatchPlan, EmptyFileIsComparedWithTheDigestOfNothing) {
    dir.write("empty", "");
    auto result = plan(manifest({manifest_file("empty", "")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
}

// When a cache entry decides without reading the file: only while its modification time and size
// agree with the file, never in a repair and never for an add-on. A file changed behind the
// cache's back (same size, same time) is judged by the old digest; a hashed file's entry is
// rewritten with the digest of what is on disk.
struct CacheCase {
    const char* name;
    std::int64_t entry_mtime_offset;  // added to the file's own time
    const char* entry_digest_of;      // the entry's digest is the digest of these bytes
    bool repair;
    const char* category;
    PatchAction expected;
    const char* digest_after_of;  // the entry afterwards holds the digest of these bytes
};

TEST_F(PatchPlan, CacheEntriesDecideOnlyWhenTheyAgreeWithTheFile) {
    const CacheCase cases[] = {
        {"agreeing entry with the manifest digest skips unread", 0, "old!", false, "", PatchAction::Skip, "old!"},
        {"agreeing entry with another digest replaces unread", 0, "else", false, "", PatchAction::Replace, "else"},
        {"entry of another time is not trusted", 1, "old!", false, "", PatchAction::Replace, "NEW!"},
        {"repair hashes despite an agreeing entry", 0, "old!", true, "", PatchAction::Replace, "NEW!"},
        {"an add-on is hashed despite an agreeing entry", 0, "old!", false, "Addon", PatchAction::Replace, "NEW!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        auto path = fresh.write("Interface/AddOns/x.lua", "NEW!");
        HashCache entries{fresh.path() / "unused-cache.json", {}};
        entries.insert("Interface/AddOns/x.lua",
                       CacheEntry{std::uint64_t(std::int64_t(mtime_ms(path)) + c.entry_mtime_offset), 4,
                                  sha256_of(c.entry_digest_of)});
        auto result = plan_patch(manifest({manifest_file("Interface/AddOns/x.lua", "old!", "u", c.category)}),
                                 fresh.path(), "enGB", entries, PlanOptions{c.repair, 0});
        ASSERT_TRUE(result.ok()) << result.error().message();
        EXPECT_EQ(result->front().action, c.expected);
        EXPECT_EQ(entries.lookup("Interface/AddOns/x.lua")->sha256, sha256_of(c.digest_after_of));
    }
    // An entry of another size is not trusted either: the file is hashed.
    auto path = dir.write("a", "data");
    cache.insert("a", CacheEntry{mtime_ms(path), 5, sha256_of("zzzz")});
    auto result = plan(manifest({manifest_file("a", "data")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
    EXPECT_EQ(cache.lookup("a")->sha256, sha256_of("data"));
}

// The key is the manifest path alone: a file of another install folder with the same path, size
// and modification time is answered by the entry the first folder left.
TEST_F(PatchPlan, InstallFoldersShareOneEntryPerPath) {
    TempDir other;
    auto first = dir.write("Data/a.mpq", "good");
    auto second = other.write("Data/a.mpq", "BAD!");
    std::filesystem::last_write_time(second, std::filesystem::last_write_time(first));
    ASSERT_TRUE(plan(manifest({manifest_file("Data/a.mpq", "good")})).ok());

    auto result =
        plan_patch(manifest({manifest_file("Data/a.mpq", "good")}), other.path(), "enGB", cache, PlanOptions{});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
    EXPECT_EQ(cache.lookup("Data/a.mpq")->sha256, sha256_of("good"));
}

TEST_F(PatchPlan, PoisonedCacheHashesEverythingAndRecordsNothing) {
    auto path = dir.write("a", "NEW!");
    cache.insert("a", CacheEntry{mtime_ms(path), 4, sha256_of("old!")});
    EXPECT_THROW(cache.with_lock([](CacheMap&) { throw std::runtime_error("holder failed"); }), std::runtime_error);
    auto result = plan(manifest({manifest_file("a", "old!")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Replace);  // hashed: the stale entry is not seen
    EXPECT_FALSE(cache.lookup("a"));
}

TEST_F(PatchPlan, FileDatedBefore1970GetsTimeZero) {
    auto path = dir.write("old", "x");
    struct timespec times[2] = {{-315619200, 0}, {-315619200, 0}};  // 1960
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(plan(manifest({manifest_file("old", "x")})).ok());
    EXPECT_EQ(cache.lookup("old")->mtime_ms, 0u);
}

TEST_F(PatchPlan, SwitchedOffFilesAreDroppedByTheirLowerCaseForm) {
    ASSERT_TRUE(
        write_features_file(dir.path(), {"data/cache/soundcache-patch-15595.mpq", "Data/Upper.mpq", "a\\b"}).ok());
    auto result = plan(manifest({manifest_file("Data/Cache/SoundCache-patch-15595.MPQ", "hd"),
                                 manifest_file("Data/Upper.mpq", "u"), manifest_file("a/b", "ab")}));
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].file.path, "Data/Upper.mpq");
    EXPECT_EQ((*result)[1].file.path, "a/b");
}

struct LocaleCase {
    const char* file_locale;
    const char* selected;
    bool kept;
};

TEST(LocaleFilter, TrimmedCommonOrSameLocale) {
    for (auto c :
         {LocaleCase{" deDE ", "dede", true}, LocaleCase{"deDE", " deDE", false}, LocaleCase{"COMMON", "", true},
          LocaleCase{"", "", true},
          LocaleCase{"\xC2\xA0"
                     "common\t",
                     "enGB", true},
          LocaleCase{"enGB", "", false}, LocaleCase{"enGB", "enUS", false}, LocaleCase{"enGB", "ENgb", true}}) {
        EXPECT_EQ(locale_applies(c.file_locale, c.selected), c.kept)
            << '"' << c.file_locale << "\" / \"" << c.selected << '"';
    }
}

TEST_F(PatchPlan, LocaleFilterDropsOtherLocales) {
    auto result =
        plan(manifest({manifest_file("Data/deDE/a", "1", "u", "", "deDE"),
                       manifest_file("Data/enGB/b", "2", "u", "", "enGB"), manifest_file("c", "3", "u", "", "common")}),
             false, "enGB");
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].file.path, "Data/enGB/b");
}

struct UnsafeCase {
    const char* path;
    const char* message;
};

TEST_F(PatchPlan, UnsafePathsFailThePlanOnlyWhenKept) {
    for (auto c :
         {UnsafeCase{"../x", "install path is unsafe: path escapes install root"},
          UnsafeCase{"a/../../x", "install path is unsafe: path escapes install root"},
          UnsafeCase{"/etc/x", "install path is unsafe: manifest path is absolute \u2014 only relative paths allowed"},
          UnsafeCase{"C:\\x",
                     "install path is unsafe: manifest path is absolute \u2014 only relative paths allowed"}}) {
        auto result = plan(manifest({manifest_file("fine", "f"), manifest_file(c.path, "x")}));
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error().message(), c.message);
        // The same path in a file of another locale is never joined.
        auto dropped = plan(manifest({manifest_file(c.path, "x", "u", "", "frFR")}));
        EXPECT_TRUE(dropped.ok()) << c.path;
    }
}

// The plan works below the folder its caller resolved. If that folder has gone since, a file
// the install keeps cannot be placed in it: the plan fails as the install-path guard would.
TEST_F(PatchPlan, AFolderThatHasGoneFailsThePlanOnlyWhenAFileIsKept) {
    const auto gone = dir.path() / "gone";
    auto result = plan_patch(manifest({manifest_file("a", "x")}), gone, "enGB", cache, PlanOptions{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(),
              "install path is unsafe: install root does not exist or is not accessible: No such file or directory (os "
              "error 2)");
    auto nothing_kept =
        plan_patch(manifest({manifest_file("a", "x", "u", "", "deDE")}), gone, "enGB", cache, PlanOptions{});
    EXPECT_TRUE(nothing_kept.ok());
}

TEST_F(PatchPlan, ReadFailureEndsThePlanButKeepsEarlierDigests) {
    dir.write("first", "one");
    std::filesystem::create_directories(dir.path() / "folder");
    struct stat st {};
    ::stat((dir.path() / "folder").c_str(), &st);
    ManifestFile folder{"folder", std::uint64_t(st.st_size), sha256_of(""), "u", "", ""};
    dir.write("after", "two");
    auto result = plan(manifest({manifest_file("first", "one"), folder, manifest_file("after", "two")}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "couldn't write to install folder: open " + (dir.path() / "folder").string() +
                                            ": Is a directory (os error 21)");
    EXPECT_TRUE(cache.lookup("first"));
    EXPECT_FALSE(cache.lookup("after"));
}

// A path that a manifest lists twice has one entry: the first listing, when the repeat agrees
// with it in size and digest. A repeat that disagrees fails the plan where it stands, so that no
// run ever writes that file from two listings. Paths are compared as joined under the folder;
// files of another locale are never compared.
struct RepeatCase {
    const char* name;
    std::vector<ManifestFile> files;
    std::vector<std::string> planned;  // paths of the entries, in order
    std::string error;                 // "" when the plan succeeds
};

TEST_F(PatchPlan, PathsListedTwice) {
    auto upper = manifest_file("dup", "same");
    for (auto& c : upper.sha256) c = char(std::toupper(static_cast<unsigned char>(c)));
    const RepeatCase cases[] = {
        {"identical repeat",
         {manifest_file("dup", "same"), manifest_file("b", "b"), manifest_file("dup", "same")},
         {"dup", "b"},
         ""},
        {"digest in other letter case", {manifest_file("dup", "same"), upper}, {"dup"}, ""},
        {"same place, other spelling",
         {manifest_file("Data/dup", "same"), manifest_file("Data/./x/../dup", "same")},
         {"Data/dup"},
         ""},
        {"repeat as an add-on",
         {manifest_file("dup", "same"), manifest_file("dup", "same", "u", "addon")},
         {"dup"},
         ""},
        {"other digest",
         {manifest_file("b", "b"), manifest_file("dup", "same"), manifest_file("dup", "diff")},
         {},
         "manifest is malformed: dup is listed twice with different sizes or digests"},
        {"other size",
         {manifest_file("dup", "same"), manifest_file("dup", "longer")},
         {},
         "manifest is malformed: dup is listed twice with different sizes or digests"},
        {"other spelling, other digest",
         {manifest_file("Data/dup", "same"), manifest_file("Data\\dup", "diff")},
         {},
         "manifest is malformed: Data\\dup is listed twice with different sizes or digests"},
        {"the other listing is for another locale",
         {manifest_file("Wow.exe", "english", "u", "", "enGB"), manifest_file("Wow.exe", "deutsch", "u", "", "deDE")},
         {"Wow.exe"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        fresh.write("dup", "same");
        fresh.write("Data/dup", "same");
        HashCache entries{fresh.path() / "unused-cache.json", {}};
        auto result = plan_patch(manifest(c.files), fresh.path(), "enGB", entries, PlanOptions{});
        if (!c.error.empty()) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error().message();
        std::vector<std::string> planned;
        for (const auto& e : result.value()) planned.push_back(e.file.path);
        EXPECT_EQ(planned, c.planned);
    }
}

// An earlier failure in manifest order wins over a later disagreeing repeat, and the files before
// the repeat keep their digests in the cache.
TEST_F(PatchPlan, DisagreeingRepeatEndsThePlanInManifestOrder) {
    dir.write("first", "one");
    auto result =
        plan(manifest({manifest_file("first", "one"), manifest_file("../x", "x"), manifest_file("first", "two")}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "install path is unsafe: path escapes install root");

    result = plan(manifest({manifest_file("first", "one"), manifest_file("first", "two"), manifest_file("../x", "x")}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PatchErrorKind::ManifestMalformed);
    EXPECT_EQ(cache.lookup("first")->sha256, sha256_of("one"));
}

TEST_F(PatchPlan, ParallelHashingDecidesAsOneThreadDoes) {
    std::vector<ManifestFile> files;
    for (unsigned i = 0; i < 60; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        auto bytes = test::noise(1000 + i * 37, i);
        if (i % 3 != 2) dir.write(name, i % 3 == 0 ? bytes : test::noise(bytes.size(), i + 100));
        files.push_back(manifest_file(name, bytes));
    }
    auto serial = plan(manifest(files), true, "", 1);
    HashCache serial_cache(dir.path() / "x", {});
    auto parallel = plan(manifest(files), true, "", 8);
    ASSERT_TRUE(serial.ok());
    ASSERT_TRUE(parallel.ok());
    EXPECT_EQ(actions(serial.value()), actions(parallel.value()));
    for (unsigned i = 0; i < 60; ++i) {
        auto expected = i % 3 == 0 ? PatchAction::Skip : i % 3 == 1 ? PatchAction::Replace : PatchAction::Download;
        EXPECT_EQ((*parallel)[i].action, expected) << i;
    }
}

}  // namespace
}  // namespace brisvale::patcher
