#pragma once
// The patch manifest: the file list a patch mirror publishes, fetched and read afresh by every
// check and run.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/patcher/patch_error.h"
#include "commands/patcher/patcher_http.h"
#include "lib/http/http_client.h"
#include "lib/result.h"

namespace brisvale::patcher {

struct ManifestFile {
    std::string path;  // relative to the install folder, '/' between parts; the cache key
    std::uint64_t size = 0;
    std::string sha256;  // hexadecimal, any letter case
    std::string url;
    std::string category;  // "addon" (any case): hashed on every plan
    std::string locale;    // empty or "common": every locale
};

struct Manifest {
    std::string expansion;
    std::string version;
    std::vector<ManifestFile> files;
    std::vector<std::string> deletions;
};

// Reads a manifest document: object or array form for both records, unknown keys skipped. The
// error text is the reader's description followed by " at line L column C".
Result<Manifest, std::string> parse_manifest(std::string_view bytes);

// Real manifests are a few megabytes; a body above this is refused before it fills the memory.
inline constexpr std::uint64_t kManifestByteLimit = 64u << 20;

// One GET of `url`, no retry: ManifestUnreachable for transport failures and statuses outside
// 2xx ("HTTP 404 Not Found", body not read), ManifestMalformed for a body that is no manifest or
// is larger than kManifestByteLimit ("larger than the 64 MiB limit"; refused from its
// Content-Length before any byte is read, else as soon as the bytes read pass the limit).
// `cancelled` is asked per received piece and, while the reply is silent, about every 100 ms:
// true ends the fetch with CancelledByUser. The whole reply must arrive within `deadline` plus the
// time its size takes at kManifestDeadlineRate, else ManifestUnreachable.
Result<Manifest, PatchError> fetch_manifest(const http::Client& client, const std::string& url,
                                            const std::function<bool()>& cancelled,
                                            std::chrono::milliseconds deadline = kManifestDeadline);

}  // namespace brisvale::patcher
