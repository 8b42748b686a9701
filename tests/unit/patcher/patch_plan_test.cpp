#include "commands/patcher/patch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/patcher/features_file.h"
#include "patcher_fixtures.h"
#include "support/temp_dir.h"

namespace brisvale::patcher {
namespace {

using testing::manifest_file;
using testing::sha_of;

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
    EXPECT_EQ(cache.lookup("ok.bin")->sha256, sha_of("right"));
    EXPECT_EQ(cache.lookup("wrong.bin")->sha256, sha_of("WRONG"));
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

// The cache is trusted while size and modification time agree: a file changed behind its back
// (same size, same time) is judged by the old digest.
struct CacheCase {
    const char* name;
    bool repair;
    const char* category;
    PatchAction expected;
};

class PatchPlanCache : public PatchPlan, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(PatchPlanCache, CacheHitOnlyWithoutRepairAndForNonAddons) {
    auto path = dir.write("Interface/AddOns/x.lua", "NEW!");
    cache.insert("Interface/AddOns/x.lua", CacheEntry{mtime_ms(path), 4, sha_of("old!")});
    auto result = plan(manifest({manifest_file("Interface/AddOns/x.lua", "old!", "u", GetParam().category)}),
                       GetParam().repair);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, GetParam().expected);
    // Hashing rewrites the entry with the digest of what is on disk.
    std::string want = GetParam().expected == PatchAction::Skip ? sha_of("old!") : sha_of("NEW!");
    EXPECT_EQ(cache.lookup("Interface/AddOns/x.lua")->sha256, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchPlanCache,
                         ::testing::Values(CacheCase{"cache_hit", false, "", PatchAction::Skip},
                                           CacheCase{"repair_ignores_cache", true, "", PatchAction::Replace},
                                           CacheCase{"addon_always_hashed", false, "Addon", PatchAction::Replace}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchPlan, CacheEntryWithOtherTimeOrSizeIsNotTrusted) {
    auto path = dir.write("a", "data");
    cache.insert("a", CacheEntry{mtime_ms(path) + 1, 4, sha_of("zzzz")});
    auto result = plan(manifest({manifest_file("a", "data")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
}

// The key is the manifest path alone: a file of another install folder with the same path, size
// and modification time is answered by the entry the first folder left.
TEST_F(PatchPlan, InstallFoldersShareOneEntryPerPath) {
    TempDir other;
    auto first = dir.write("Data/a.mpq", "good");
    auto second = other.write("Data/a.mpq", "BAD!");
    std::filesystem::last_write_time(second, std::filesystem::last_write_time(first));
    ASSERT_TRUE(plan(manifest({manifest_file("Data/a.mpq", "good")})).ok());

    auto result = plan_patch(manifest({manifest_file("Data/a.mpq", "good")}), other.path(), "enGB", cache, PlanOptions{});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Skip);
    EXPECT_EQ(cache.lookup("Data/a.mpq")->sha256, sha_of("good"));
}

TEST_F(PatchPlan, CachedMismatchIsAReplace) {
    auto path = dir.write("a", "data");
    cache.insert("a", CacheEntry{mtime_ms(path), 4, sha_of("else")});
    auto result = plan(manifest({manifest_file("a", "data")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->front().action, PatchAction::Replace);
}

TEST_F(PatchPlan, PoisonedCacheHashesEverythingAndRecordsNothing) {
    auto path = dir.write("a", "NEW!");
    cache.insert("a", CacheEntry{mtime_ms(path), 4, sha_of("old!")});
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
    ASSERT_TRUE(write_features_file(dir.path(), {"data/cache/soundcache-patch-15595.mpq", "Data/Upper.mpq", "a\\b"}).ok());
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
    for (auto c : {LocaleCase{" deDE ", "dede", true}, LocaleCase{"deDE", " deDE", false},
                   LocaleCase{"COMMON", "", true}, LocaleCase{"", "", true}, LocaleCase{"\xC2\xA0" "common\t", "enGB", true},
                   LocaleCase{"enGB", "", false}, LocaleCase{"enGB", "enUS", false}, LocaleCase{"enGB", "ENgb", true}}) {
        EXPECT_EQ(locale_applies(c.file_locale, c.selected), c.kept) << '"' << c.file_locale << "\" / \"" << c.selected << '"';
    }
}

TEST_F(PatchPlan, LocaleFilterDropsOtherLocales) {
    auto result = plan(manifest({manifest_file("Data/deDE/a", "1", "u", "", "deDE"), manifest_file("Data/enGB/b", "2", "u", "", "enGB"),
                                 manifest_file("c", "3", "u", "", "common")}),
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
    for (auto c : {UnsafeCase{"../x", "install path is unsafe: path escapes install root"},
                   UnsafeCase{"a/../../x", "install path is unsafe: path escapes install root"},
                   UnsafeCase{"/etc/x", "install path is unsafe: manifest path is absolute \u2014 only relative paths allowed"},
                   UnsafeCase{"C:\\x", "install path is unsafe: manifest path is absolute \u2014 only relative paths allowed"}}) {
        auto result = plan(manifest({manifest_file("fine", "f"), manifest_file(c.path, "x")}));
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error().message(), c.message);
        // The same path in a file of another locale is never joined.
        auto dropped = plan(manifest({manifest_file(c.path, "x", "u", "", "frFR")}));
        EXPECT_TRUE(dropped.ok()) << c.path;
    }
}

TEST_F(PatchPlan, ReadFailureEndsThePlanButKeepsEarlierDigests) {
    dir.write("first", "one");
    std::filesystem::create_directories(dir.path() / "folder");
    struct stat st {};
    ::stat((dir.path() / "folder").c_str(), &st);
    ManifestFile folder{"folder", std::uint64_t(st.st_size), sha_of(""), "u", "", ""};
    dir.write("after", "two");
    auto result = plan(manifest({manifest_file("first", "one"), folder, manifest_file("after", "two")}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "couldn't write to install folder: read " + (dir.path() / "folder").string() +
                                            ": Is a directory (os error 21)");
    EXPECT_TRUE(cache.lookup("first"));
    EXPECT_FALSE(cache.lookup("after"));
}

TEST_F(PatchPlan, PathListedTwiceUsesTheFirstListingsDigest) {
    dir.write("dup", "same");
    auto result = plan(manifest({manifest_file("dup", "same"), manifest_file("dup", "diff")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(actions(result.value()), (std::vector{PatchAction::Skip, PatchAction::Replace}));
}

// An add-on listing is hashed and recorded first; the later plain listing of the same path is
// judged by that fresh digest, not by the stale entry the cache held before the plan.
TEST_F(PatchPlan, LaterListingSeesTheDigestAnEarlierAddonListingRecorded) {
    auto path = dir.write("dup.lua", "NEW!");
    cache.insert("dup.lua", CacheEntry{mtime_ms(path), 4, sha_of("old!")});
    auto result = plan(manifest({manifest_file("dup.lua", "NEW!", "u", "addon"), manifest_file("dup.lua", "NEW!")}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(actions(result.value()), (std::vector{PatchAction::Skip, PatchAction::Skip}));
}

TEST_F(PatchPlan, ParallelHashingDecidesAsOneThreadDoes) {
    std::vector<ManifestFile> files;
    for (unsigned i = 0; i < 60; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        auto bytes = testing::pattern_bytes(1000 + i * 37, i);
        if (i % 3 != 2) dir.write(name, i % 3 == 0 ? bytes : testing::pattern_bytes(bytes.size(), i + 100));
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
