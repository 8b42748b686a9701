#pragma once
// The self-updater's two steps, free of any window: look at the feed, and download, verify and
// install the package it offers. Both block; callers run them off the GTK thread.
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

// Progress of a package download, in the order the update notice expects.
struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished;  // the download is complete; verification and installation follow
};

// Fetches the feed at `feed_url`; nothing when it offers no version newer than `current_version`.
Result<std::optional<UpdateOffer>, UpdateError> check_for_update(const std::string& feed_url,
                                                                 std::string_view current_version);

// Downloads the offer's package, checks its signature against `public_key` (any form that
// parse_minisign_public_key reads) and that the signature's trusted comment is exactly
// signed_package_comment(offer.version), and only then replaces `target` with it.
Status<UpdateError> download_and_install(const UpdateOffer& offer, std::string_view public_key,
                                         const std::filesystem::path& target, const DownloadEvents& events);

}  // namespace brisvale::updater
