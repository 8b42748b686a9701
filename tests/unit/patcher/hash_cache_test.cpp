/*
 * Checks where the hash cache is stored, its JSON text, and the in-memory map that is looked up,
 * changed and saved. Loading never reports a fault: a missing or broken file gives an empty cache.
 * Saving does report, as a status with an error text. A callback that throws while holding the
 * lock poisons the cache, after which lookups find nothing and saving is refused.
 */
#include "commands/patcher/hash_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "patcher_fixtures.h"
#include "support/case_name.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brisvale::patcher {
namespace {

using testing::PrivateCacheHome;

TEST(HashCachePath, AppdataThenHomeThenCurrentFolder) {
    {
        ScopedEnv a("APPDATA", "/roaming");
        ScopedEnv h("HOME", "/home/x");
        EXPECT_EQ(hash_cache_path(), std::filesystem::path("/roaming/Brisvale/hash-cache.json"));
    }
    {
        // nullptr stands for a variable that is not set, and that alone moves the choice on to
        // HOME.
        ScopedEnv a("APPDATA", nullptr);
        ScopedEnv h("HOME", "/home/x");
        EXPECT_EQ(hash_cache_path(), std::filesystem::path("/home/x/Brisvale/hash-cache.json"));
    }
    {
        // An empty APPDATA still counts as set: HOME is ignored and the result is a relative path.
        ScopedEnv a("APPDATA", "");
        ScopedEnv h("HOME", "/home/x");
        EXPECT_EQ(hash_cache_path(), std::filesystem::path("Brisvale/hash-cache.json"));
    }
    {
        // The leading dot matters here, since filesystem paths compare element by element and
        // "./Brisvale" is not equal to "Brisvale".
        ScopedEnv a("APPDATA", nullptr);
        ScopedEnv h("HOME", nullptr);
        EXPECT_EQ(hash_cache_path(), std::filesystem::path("./Brisvale/hash-cache.json"));
    }
}

TEST(HashCacheFile, CompactFormRoundTripsAwkwardKeys) {
    CacheMap map{{"Data/a\"b\\c\x01.mpq", CacheEntry{12, 34, "ab"}}};
    std::string text = hash_cache_text(map);
    EXPECT_EQ(text, "{\"entries\":{\"Data/a\\\"b\\\\c\\u0001.mpq\":{\"mtime_ms\":12,\"size\":34,\"sha256\":\"ab\"}}}");
    // The parser returns an optional, so this comparison fails on a rejected text as well as on a
    // wrong map.
    EXPECT_EQ(parse_hash_cache(text), map);
    EXPECT_EQ(hash_cache_text({}), "{\"entries\":{}}");
}

struct ReadCase {
    const char* name;
    const char* text;
    bool valid;
};

class HashCacheRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HashCacheRead, AnyFaultEmptiesTheWholeCache) {
    EXPECT_EQ(parse_hash_cache(GetParam().text).has_value(), GetParam().valid);
}

// A single bad entry rejects everything: in entry_without_sha, "a" is complete, yet the missing
// sha256 of "b" leaves no map at all. In the array form, position replaces the names, so [1,2,"x"]
// is mtime_ms 1, size 2, sha256 "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, HashCacheRead,
    ::testing::Values(
        ReadCase{"object_form", R"({"entries":{"a":{"mtime_ms":1,"size":2,"sha256":"x"}}})", true},
        ReadCase{"array_forms", R"([{"a":[1,2,"x"]}])", true},
        ReadCase{"extra_keys_skipped", R"({"v":9,"entries":{"a":{"sha256":"x","size":2,"mtime_ms":1,"z":[]}}})", true},
        ReadCase{"entry_without_sha",
                 R"({"entries":{"a":{"mtime_ms":1,"size":2,"sha256":"x"},"b":{"mtime_ms":1,"size":2}}})", false},
        ReadCase{"entries_missing", R"({})", false}, ReadCase{"entries_twice", R"({"entries":{},"entries":{}})", false},
        ReadCase{"sha_null", R"({"entries":{"a":{"mtime_ms":1,"size":2,"sha256":null}}})", false},
        ReadCase{"negative_size", R"({"entries":{"a":{"mtime_ms":1,"size":-2,"sha256":"x"}}})", false},
        ReadCase{"cut_off", R"({"entries":{"a":{"mtime_ms":1,"si)", false},
        ReadCase{"trailing", R"({"entries":{}}x)", false}),
    test::RowName());

TEST(HashCacheFile, LaterDuplicateKeyWins) {
    // Keys inside "entries" are data, so a repeat overwrites and {3, 4, "new"} remains; a repeated
    // "entries" field is a fault instead.
    auto map = parse_hash_cache(
        R"({"entries":{"a":{"mtime_ms":1,"size":2,"sha256":"old"},"a":{"mtime_ms":3,"size":4,"sha256":"new"}}})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("a"), (CacheEntry{3, 4, "new"}));
}

TEST(HashCache, MissingOrBrokenFileLoadsEmptyAndSaveCreatesTheFolder) {
    PrivateCacheHome home;
    auto cache = load_hash_cache(hash_cache_path());
    EXPECT_FALSE(cache->lookup("a"));
    cache->insert("a", CacheEntry{1, 2, "x"});
    ASSERT_TRUE(cache->save().ok());
    // A second load goes through the disk, so the entry can come only from what save wrote.
    EXPECT_EQ(load_hash_cache(hash_cache_path())->lookup("a"), (CacheEntry{1, 2, "x"}));

    TempDir other;
    other.write("Brisvale/hash-cache.json", R"({"entries":{"a":{"mtime_ms":1,"si)");
    EXPECT_FALSE(load_hash_cache(other.path() / "Brisvale" / "hash-cache.json")->lookup("a"));
}

TEST(HashCache, InsertReplacesAndRemoveForgets) {
    HashCache cache("unused", {});
    cache.insert("k", CacheEntry{1, 1, "a"});
    cache.insert("k", CacheEntry{2, 2, "b"});
    EXPECT_EQ(cache.lookup("k"), (CacheEntry{2, 2, "b"}));
    cache.remove("k");
    // Removing a key that is absent must be harmless.
    cache.remove("never there");
    EXPECT_FALSE(cache.lookup("k"));
}

TEST(HashCache, PoisonedLockFindsNothingChangesNothingAndRefusesToSave) {
    TempDir dir;
    HashCache cache(dir.path() / "c.json", {{"k", CacheEntry{1, 1, "a"}}});
    EXPECT_THROW(cache.with_lock([](CacheMap& map) {
        // Clearing before the throw leaves the map half changed, the state that poisoning keeps
        // from being used or saved.
        map.clear();
        throw std::runtime_error("holder failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(cache.poisoned());
    EXPECT_FALSE(cache.lookup("k"));
    // Neither call has a way to report the poisoning, so both must return quietly; save is the one
    // that tells the caller, and it must leave no file behind.
    cache.insert("n", CacheEntry{});
    cache.remove("k");
    auto saved = cache.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "hash cache mutex poisoned");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.json"));
}

TEST(HashCache, SaveFailsWhenTheFolderCannotBeMade) {
    TempDir dir;
    // A plain file in the path's parent position stops the folders from being created, whatever
    // permissions the test runs with.
    dir.write("blocker", "a file where the folder should be");
    HashCache cache(dir.path() / "blocker" / "Brisvale" / "hash-cache.json", {});
    auto saved = cache.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("(os error"), std::string::npos);
}

}  // namespace
}  // namespace brisvale::patcher
