#include "platform/updater/updater.h"

#include <span>
#include <string>

#include "lib/app_config.h"
#include "lib/http/http_client.h"
#include "lib/log/log.h"
#include "lib/text/echo_cut.h"
#include "lib/text/parse_u64.h"
#include "platform/updater/minisign.h"
#include "platform/updater/replace_executable.h"

namespace brisvale::updater {
namespace {

constexpr std::size_t kMaxFeedBytes = 1 << 20;
// Far above any launcher build; stops a lying server from filling memory.
constexpr std::uint64_t kMaxPackageBytes = 512ull << 20;
// Progress is reported per received piece, gathered into steps of this size so that a large
// package does not flood the page with events.
constexpr std::uint64_t kProgressStep = 256 << 10;

http::ClientOptions client_options(const NetworkLimits& limits) {
    http::ClientOptions options;
    options.user_agent = "brisvale-launcher/" + std::string(kAppVersion);
    options.connect_timeout = limits.connect;
    options.stall_timeout = limits.stall;
    return options;
}

std::string status_text(long status) { return "the server answered HTTP " + std::to_string(status); }

// A transfer's failure in the updater's words: a deadline that passed says so first, as a slow
// server is not one that cannot be reached.
std::string transfer_text(const http::TransferError& error) {
    if (error.kind == http::TransferError::Kind::Timeout) return "the server sent it too slowly: " + error.message;
    return error.message;
}

}  // namespace

Result<std::optional<UpdateOffer>, UpdateError> check_for_update(const std::string& feed_url,
                                                                 std::string_view current_version,
                                                                 const NetworkLimits& limits) {
    auto options = client_options(limits);
    options.max_body = kMaxFeedBytes;
    options.total_timeout = limits.feed_deadline;
    http::Client client(options);
    http::Request request;
    request.url = feed_url;
    request.headers.emplace_back("Accept", "application/json");
    auto reply = client.fetch(request);
    if (!reply) return Err(UpdateError{UpdateErrorKind::FeedUnreachable, transfer_text(reply.error())});
    if (reply->head.status < 200 || reply->head.status >= 300) {
        return Err(UpdateError{UpdateErrorKind::FeedUnreachable, status_text(reply->head.status)});
    }
    return read_update_feed(reply->body, current_version);
}

Status<UpdateError> download_and_install(const UpdateOffer& offer, std::string_view public_key,
                                         const std::filesystem::path& target, const DownloadEvents& events,
                                         const NetworkLimits& limits) {
    // A key that cannot be read refuses every package, before anything is downloaded.
    auto key = parse_minisign_public_key(public_key);
    if (!key) return Err(key.error());
    auto signature = parse_minisign_signature(offer.signature);
    if (!signature) return Err(signature.error());

    auto options = client_options(limits);
    options.total_timeout = limits.download_floor;
    options.total_timeout_bytes_per_second = limits.download_rate;
    http::Client client(options);
    http::Request request;
    request.url = offer.url;
    std::string package;
    std::uint64_t unreported = 0;
    long status = 0;
    bool too_large = false;
    http::StreamCallbacks callbacks;
    callbacks.on_head = [&](const http::ResponseHead& head) {
        status = head.status;
        if (status < 200 || status >= 300) return false;
        std::optional<std::uint64_t> length;
        if (auto text = head.header("Content-Length")) length = parse_u64(*text);
        if (length && *length > kMaxPackageBytes) {
            too_large = true;
            return false;
        }
        if (length) package.reserve(static_cast<std::size_t>(*length));
        if (events.started) events.started(length);
        return true;
    };
    callbacks.on_chunk = [&](std::span<const char> chunk) {
        if (package.size() + chunk.size() > kMaxPackageBytes) {
            too_large = true;
            return false;
        }
        package.append(chunk.data(), chunk.size());
        unreported += chunk.size();
        if (unreported >= kProgressStep) {
            if (events.progress) events.progress(unreported);
            unreported = 0;
        }
        return true;
    };
    auto result = client.stream(request, callbacks);
    if (too_large) return Err(UpdateError{UpdateErrorKind::DownloadFailed, "the package is larger than 512 MiB"});
    if (status != 0 && (status < 200 || status >= 300)) {
        return Err(UpdateError{UpdateErrorKind::DownloadFailed, status_text(status)});
    }
    if (!result) return Err(UpdateError{UpdateErrorKind::DownloadFailed, transfer_text(result.error())});
    if (unreported > 0 && events.progress) events.progress(unreported);
    if (events.finished) events.finished();

    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(package.data()), package.size());
    auto verified = verify_minisign(bytes, *signature, *key);
    // The verified trusted comment must name the version the feed offers: the feed alone does not
    // bind a signed package to a version, so without this any older signed build could be offered
    // as a newer one and installed.
    const std::string wanted = signed_package_comment(offer.version);
    if (verified && signature->trusted_comment != wanted) {
        verified = Err(UpdateError{UpdateErrorKind::WrongVersion, "trusted comment \"" +
                                                                      cut_for_echo(signature->trusted_comment) +
                                                                      "\", expected \"" + cut_for_echo(wanted) + "\""});
    }
    if (!verified) {
        log::warn(log::kLibTarget, "update package refused",
                  {log::text("version", offer.version), log::display("error", verified.error().message())});
        return Err(verified.error());
    }
    if (auto installed = replace_executable(target, bytes); !installed) return Err(installed.error());
    log::info(log::kLibTarget, "update installed",
              {log::text("version", offer.version), log::text("path", target.string())});
    return ok_unit;
}

}  // namespace brisvale::updater
