#pragma once
// The patcher's HTTP client and the texts shared by the manifest fetch and the downloads.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "commands/patcher/patch_error.h"
#include "lib/build_info.h"
#include "lib/http/http_client.h"
#include "lib/result.h"

namespace brisvale::patcher {

inline constexpr const char* kPatcherUserAgent = "tidewren-launcher/" BRISVALE_VERSION;
inline constexpr std::chrono::milliseconds kPatcherConnectTimeout{15000};
// A reply that sends nothing for this long is given up; without it one silent mirror would hold
// a check or a run for ever.
inline constexpr std::chrono::milliseconds kPatcherStallTimeout{30000};
// The manifest must arrive within this much, plus the time its size takes at
// kManifestDeadlineRate (a few MB: minutes more). A mirror that trickles it, never silent for the
// stall time-out, would otherwise hold a check for ever, and the install page's check offers no
// Pause. The downloads have no such limit: their size is unbounded, and Pause reaches them.
inline constexpr std::chrono::milliseconds kManifestDeadline{120000};
inline constexpr std::uint64_t kManifestDeadlineRate = 16 * 1024;  // bytes a second

// The options of the one client a check or a run uses: our User-Agent, 15 s to connect, no
// proxy, http and https only (also on redirects, up to 10 hops), and the stall time-out.
http::ClientOptions patcher_client_options(std::chrono::milliseconds stall_timeout = kPatcherStallTimeout);

// Builds the client; a failure is ManifestUnreachable with the client's text.
Result<std::shared_ptr<const http::Client>, PatchError> patcher_http_client(
    std::chrono::milliseconds stall_timeout = kPatcherStallTimeout);

// "HTTP 404 Not Found"; "HTTP 599 <unknown status code>" for a number without a standard phrase.
std::string http_status_text(long status);

}  // namespace brisvale::patcher
