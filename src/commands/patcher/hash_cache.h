#pragma once
// The file-hash cache: per manifest path, the SHA-256 a file had at a given modification time and
// size. A check or run loads its own copy at its start, the plan and the downloads change it, and
// the command saves it at its end (the last save of overlapping commands wins).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "lib/result.h"

namespace brisvale::patcher {

struct CacheEntry {
    std::uint64_t mtime_ms = 0;
    std::uint64_t size = 0;
    std::string sha256;
    bool operator==(const CacheEntry&) const = default;
};

using CacheMap = std::unordered_map<std::string, CacheEntry>;

class HashCache {
public:
    HashCache(std::filesystem::path path, CacheMap entries) : path_(std::move(path)), entries_(std::move(entries)) {}
    HashCache(const HashCache&) = delete;
    HashCache& operator=(const HashCache&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Nothing when the key is unknown or the lock is poisoned.
    std::optional<CacheEntry> lookup(const std::string& key) const;
    // hash_cache_insert / hash_cache_remove: no effect once the lock is poisoned.
    void insert(const std::string& key, CacheEntry entry);
    void remove(const std::string& key);
    // Writes the whole map, compact, in place. Fails with the i/o error's text (naming the file
    // when the file itself could not be written: a link there is never followed, a special file
    // never waited on), or with "hash cache mutex poisoned".
    Status<std::string> save() const;

    // Runs `change` on the map under the lock. If it throws, the map may be half-changed: the lock
    // is marked poisoned for good and the exception goes on to the caller.
    void with_lock(const std::function<void(CacheMap&)>& change);
    bool poisoned() const;

private:
    std::filesystem::path path_;
    mutable std::mutex lock_;
    bool poisoned_ = false;
    CacheMap entries_;
};

// `Brisvale/hash-cache.json` under APPDATA, else HOME, else ".". A variable that is set counts
// even when empty (the path is then relative).
std::filesystem::path hash_cache_path();

// Never fails: a missing, unreadable or malformed file gives an empty cache, and so does anything
// but a regular file at the name (a link there is not followed, a named pipe not waited on).
std::shared_ptr<HashCache> load_hash_cache(const std::filesystem::path& path);

// Reads the file's text; nothing when any part of it is not a cache.
std::optional<CacheMap> parse_hash_cache(std::string_view bytes);
// The compact text the file holds.
std::string hash_cache_text(const CacheMap& entries);

}  // namespace brisvale::patcher
