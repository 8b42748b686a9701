#include "commands/auth/cms_fetch.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "commands/auth/session_cookie_store.h"
#include "lib/json_strict/json_strict.h"
#include "lib/text/echo_cut.h"

namespace brisvale::auth {
namespace {

struct UrlParts {
    std::string scheme, host, port;
};

std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// The scheme, host and port of an absolute address as libcurl (which sends the request) reads it.
std::optional<UrlParts> parse_origin(const std::string& address) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    UrlParts parts{url_part(url.get(), CURLUPART_SCHEME), url_part(url.get(), CURLUPART_HOST),
                   url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    for (auto& c : parts.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : parts.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

}  // namespace

bool valid_method_token(std::string_view method) {
    if (method.empty()) return false;
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    for (char c : method) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  kExtra.find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

Result<std::string, AuthError> site_address(std::string_view cms_base, std::string_view path) {
    // The page names the path; it must never be able to point the signed-in request (and with it
    // the session cookie) at another host.
    if (path.empty() || path.front() != '/') return Err(AuthError::parse(std::string(kOffSitePath)));
    std::string address = join_cms_url(cms_base, path);
    std::string origin = join_cms_url(cms_base, "");
    auto base = parse_origin(origin);
    if (!base || (base->scheme != "http" && base->scheme != "https")) {
        return Err(AuthError::network(base ? "builder error for url (" + cut_for_echo(address) + ")" : "builder error"));
    }
    auto target = parse_origin(address);
    if (!target) return Err(AuthError::network("builder error for url (" + cut_for_echo(address) + ")"));
    if (target->scheme != base->scheme || target->host != base->host || target->port != base->port) {
        return Err(AuthError::parse(std::string(kOffSitePath)));
    }
    return address;
}

Result<SortedJson, AuthError> fetch_cms(const CmsFetchRequest& call, const CmsLimits& limits) {
    std::optional<SecretString> sent_cookie = load_session_cookie();

    if (!valid_method_token(call.method)) return Err(AuthError::parse(std::string(kInvalidMethod)));
    auto address = site_address(call.cms_base, call.path);
    if (!address) return Err(std::move(address).error());

    auto client = build_cms_client(limits);
    if (!client) return Err(std::move(client).error());

    http::Request request;
    request.method = call.method;
    request.url = *address;
    if (sent_cookie) {
        auto added = add_cookie_header(request, *sent_cookie);
        if (!added) return Err(std::move(added).error());
    }
    if (call.body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = call.body->dump(-1, ' ', false, SortedJson::error_handler_t::replace);
    }

    auto sent = send_cms_request(**client, request, nullptr, limits);
    if (!sent) return Err(std::move(sent).error());
    Exchange& reply = sent.value();

    // Any reply may rotate the session, a failing one included.
    if (auto fresh = collect_cookie_pairs(reply.head); fresh && (!sent_cookie || !(*fresh == *sent_cookie))) {
        bool remember = stored_cookie_readable();
        auto stored = store_session_cookie(*fresh, remember);
        // A remembered session whose new cookie cannot be written would otherwise be lost (the
        // store empties the slot first): keep it for this run at least.
        if (!stored && remember) replace_slot_cookie(*fresh);
    }

    if (reply.body_error) return Err(AuthError::parse(*reply.body_error));
    std::string text = utf8_lossy(reply.body);
    if (reply.head.status < 200 || reply.head.status > 299) {
        return Err(AuthError::cms(static_cast<std::uint16_t>(reply.head.status), std::move(text)));
    }
    if (text.empty()) return SortedJson(nullptr);
    auto value = json_strict::parse_value(text);
    if (!value) return Err(AuthError::parse(value.error().message()));
    return std::move(value).value();
}

}  // namespace brisvale::auth
