/*
 * Remembers file digests between runs, each stored with a size and a modification time, in a JSON
 * file. Loading parses that file into a map, lookups and changes work on the map under one lock,
 * and nothing reaches the disk until save is called. A file that can't be read or parsed gives an
 * empty cache instead of an error, whereas a failed save is reported to the caller.
 */
#include "commands/patcher/hash_cache.h"

#include <cstdlib>

#include "lib/files/whole_file.h"
#include "lib/json.h"
#include "lib/json_strict/json_strict.h"
#include "lib/os_error.h"

namespace brisvale::patcher {
namespace {

namespace js = brisvale::json_strict;

struct OnDisk {
    CacheMap entries;
};

// The field names here must match those hash_cache_text writes. If they differ, a saved cache no
// longer parses and the next load starts empty. Both specs are static, so they are built once, on
// first use.
const js::RecordSpec<OnDisk>& on_disk_spec() {
    static const auto entry_spec = std::make_shared<const js::RecordSpec<CacheEntry>>(
        "CacheEntry", std::vector<js::FieldSpec<CacheEntry>>{
                          js::required_field("mtime_ms", &CacheEntry::mtime_ms, js::u64()),
                          js::required_field("size", &CacheEntry::size, js::u64()),
                          js::required_field("sha256", &CacheEntry::sha256, js::text()),
                      });
    static const js::RecordSpec<OnDisk> spec{
        "OnDisk",
        {js::required_field("entries", &OnDisk::entries, js::map_of(js::record(entry_spec)))},
    };
    return spec;
}

std::string json_string(const std::string& s) {
    // Keys come from a manifest that was valid UTF-8; replace rather than throw if one is not.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Returns a copy, so the caller can use the entry after the lock is released while other threads
// change the map.
std::optional<CacheEntry> HashCache::lookup(const std::string& key) const {
    std::lock_guard guard(lock_);
    if (poisoned_) return std::nullopt;
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void HashCache::insert(const std::string& key, CacheEntry entry) {
    with_lock([&](CacheMap& map) { map.insert_or_assign(key, std::move(entry)); });
}

void HashCache::remove(const std::string& key) {
    with_lock([&](CacheMap& map) { map.erase(key); });
}

// An exception from the change may leave the map half altered, so the cache is marked poisoned
// before the exception goes on to the caller. From then on lookups find nothing, changes are
// ignored and save refuses, which keeps doubtful entries off the disk.
void HashCache::with_lock(const std::function<void(CacheMap&)>& change) {
    std::lock_guard guard(lock_);
    if (poisoned_) return;
    try {
        change(entries_);
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

bool HashCache::poisoned() const {
    std::lock_guard guard(lock_);
    return poisoned_;
}

Status<std::string> HashCache::save() const {
    std::error_code ec;
    // A bare file name has no parent, and creating an empty path would fail, so the step is
    // skipped.
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec) return Err(os_error_text(ec));
    }
    // Held through the write, so the text is one consistent state of the map and two saves of this
    // object can't mix their output.
    std::lock_guard guard(lock_);
    if (poisoned_) return Err(std::string("hash cache mutex poisoned"));
    // In place, as the launcher's own file: never through a link, never waiting on a pipe.
    auto written = write_regular_file(path_, hash_cache_text(entries_), Links::Refuse);
    if (!written) return Err(written.error().message());
    return ok_unit;
}

std::filesystem::path hash_cache_path() {
    std::filesystem::path base;
    // APPDATA wins over HOME when both are set. With only HOME=/home/p the result is
    // /home/p/Brisvale/hash-cache.json.
    if (const char* appdata = std::getenv("APPDATA")) {
        base = appdata;
    } else if (const char* home = std::getenv("HOME")) {
        base = home;
    } else {
        base = ".";
    }
    return base / "Brisvale" / "hash-cache.json";
}

std::optional<CacheMap> parse_hash_cache(std::string_view bytes) {
    auto parsed = js::parse_document(bytes, js::record(on_disk_spec()));
    if (!parsed) return std::nullopt;
    return std::move(parsed).value().entries;
}

// Built by hand without spaces or line breaks. An empty map gives {"entries":{}}, which parses
// back to an empty map.
std::string hash_cache_text(const CacheMap& entries) {
    std::string out = "{\"entries\":{";
    bool first = true;
    for (const auto& [key, entry] : entries) {
        if (!first) out += ',';
        first = false;
        out += json_string(key);
        out += ":{\"mtime_ms\":" + std::to_string(entry.mtime_ms) + ",\"size\":" + std::to_string(entry.size) +
               ",\"sha256\":" + json_string(entry.sha256) + "}";
    }
    out += "}}";
    return out;
}

std::shared_ptr<HashCache> load_hash_cache(const std::filesystem::path& path) {
    CacheMap entries;
    // Anything but a regular file at the name (a link, a named pipe) is no cache.
    if (auto bytes = read_regular_file(path, Links::Refuse)) {
        if (auto parsed = parse_hash_cache(bytes.value())) entries = std::move(*parsed);
    }
    return std::make_shared<HashCache>(path, std::move(entries));
}

}  // namespace brisvale::patcher
