#pragma once
// The self-updater's two steps, free of any window: look at the feed, and download, verify and
// install the package it offers. Both block; callers run them off the GTK thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "platform/updater/update_error.h"
#include "platform/updater/update_feed.h"

namespace brisvale::updater {

// How long the updater waits on the network. Tests shorten them.
struct NetworkLimits {
    std::chrono::milliseconds connect{15000};
    // A reply that sends nothing for this long is given up.
    std::chrono::milliseconds stall{30000};
    // The whole feed, from the request to its last byte: it is small, so a server that trickles
    // it (a byte now and then, never silent for the stall limit) cannot hold the check for good.
    std::chrono::milliseconds feed_deadline{60000};
    // The whole package: this much, plus the time its size takes at `download_rate` (the size it
    // announces, or the bytes received so far without one).
    std::chrono::milliseconds download_floor{120000};
    std::uint64_t download_rate = 16 * 1024;  // bytes a second
};

// Progress of a package download, in the order the update notice expects.
struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished;  // the download is complete; verification and installation follow
};

// Fetches the feed at `feed_url`; nothing when it offers no version newer than `current_version`.
Result<std::optional<UpdateOffer>, UpdateError> check_for_update(const std::string& feed_url,
                                                                 std::string_view current_version,
                                                                 const NetworkLimits& limits = {});

// Downloads the offer's package, checks its signature against `public_key` (any form that
// parse_minisign_public_key reads) and that the signature's trusted comment is exactly
// signed_package_comment(offer.version), and only then replaces `target` with it.
Status<UpdateError> download_and_install(const UpdateOffer& offer, std::string_view public_key,
                                         const std::filesystem::path& target, const DownloadEvents& events,
                                         const NetworkLimits& limits = {});

}  // namespace brisvale::updater
