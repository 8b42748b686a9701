/*
 * Carries one web request from address to reply for the session commands. A caller builds a
 * client, joins the address, may add the session cookie, then sends; the reply comes back as an
 * Exchange whose headers can be searched for new cookies. Origins are compared in one normal form,
 * so that cookies are taken only from the site itself. Failures before the reply's head are
 * returned as errors, later ones travel inside the Exchange beside the status.
 */
#include "commands/auth/cms_http.h"

#include <curl/curl.h>

#include <memory>
#include <utility>
#include <vector>

#include "lib/text/ascii.h"
#include "lib/text/echo_cut.h"

namespace brisvale::auth {
namespace {

std::string with_url(std::string_view kind_text, std::string_view url) {
    std::string out(kind_text);
    out += " for url (";
    out += cut_for_echo(url);
    out += ')';
    return out;
}

// The client's description of a failure that happened before the reply's head arrived.
std::string sending_text(http::TransferError::Kind kind, std::string_view url) {
    using K = http::TransferError::Kind;
    switch (kind) {
        case K::InvalidUrl: return with_url("builder error", url);
        case K::Redirect: return with_url("error following redirect", url);
        default: return with_url("error sending request", url);
    }
}

constexpr std::string_view kBodyError = "request or response body error";

// Copies the part out because curl allocates it and curl_free must release it. A part that is
// absent or can't be read gives an empty string.
std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace

std::optional<SiteOrigin> origin_of(std::string_view address) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    const std::string text(address);
    // Schemes curl can't transfer still parse here, so a caller that needs http or https has to
    // check the scheme itself.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    SiteOrigin parts{url_part(url.get(), CURLUPART_SCHEME), url_part(url.get(), CURLUPART_HOST),
                     url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    parts.scheme = ascii_lower(parts.scheme);
    parts.host = ascii_lower(parts.host);
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

Result<std::string, AuthError> site_of(std::string_view cms_base, std::string_view path) {
    // Only the origin is parsed; the path serves the error text alone.
    auto origin = origin_of(join_cms_url(cms_base, ""));
    if (!origin) {
        return Err(
            AuthError::network(sending_text(http::TransferError::Kind::InvalidUrl, join_cms_url(cms_base, path))));
    }
    return origin->text();
}

Result<std::unique_ptr<http::Client>, AuthError> build_cms_client(const CmsLimits& limits) {
    http::ClientOptions options;
    options.user_agent = std::string(kUserAgent);
    options.connect_timeout = limits.connect;
    options.total_timeout = limits.total;
    options.stall_timeout = limits.stall;
    options.use_proxy = true;  // HTTP(S)_PROXY, ALL_PROXY and NO_PROXY apply to the web site
    options.max_body = limits.max_body;
    // Redirects are followed, so a reply may come from another host than the one asked. Cookie
    // reading therefore checks the final address.
    options.max_redirects = 10;
    // A constructor that throws becomes an error value here, so callers need no handler of their
    // own.
    try {
        return std::make_unique<http::Client>(std::move(options));
    } catch (...) {
        return Err(AuthError::network("builder error"));
    }
}

std::string join_cms_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string out(base);
    out += path;
    return out;
}

// Attributes after the first ";" are dropped. Headers "sid=1; Path=/", "lang=en" and "sid=2" give
// "sid=2; lang=en": the later sid takes over the earlier one's place.
std::optional<SecretString> collect_cookie_pairs(const http::ResponseHead& head) {
    std::vector<std::pair<std::string, SecretString>> pairs;  // name, whole pair; first-seen order
    for (const auto& [name, value] : head.headers) {
        if (!ascii_iequal(name, "set-cookie")) continue;
        bool clean = true;
        for (unsigned char c : value) {
            // A header with a control byte other than tab, or any byte above 0x7E, is skipped
            // whole, while the other headers still count.
            if (c != 0x09 && (c < 0x20 || c > 0x7E)) {
                clean = false;
                break;
            }
        }
        if (!clean) continue;
        std::string_view part(value);
        if (auto semi = part.find(';'); semi != std::string_view::npos) part = part.substr(0, semi);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
        if (part.empty()) continue;
        auto eq = part.find('=');
        if (eq == std::string_view::npos) continue;
        std::string cookie_name(part.substr(0, eq));
        bool replaced = false;
        for (auto& [seen, pair] : pairs) {
            if (seen == cookie_name) {
                pair = SecretString(part);
                replaced = true;
                break;
            }
        }
        if (!replaced) pairs.emplace_back(std::move(cookie_name), SecretString(part));
    }
    if (pairs.empty()) return std::nullopt;
    SecretString joined;
    std::size_t total = 0;
    // Two bytes per pair leave room for the "; " separators, one more than is used: "sid=2" and
    // "lang=en" reserve 16 bytes for a text of 14.
    for (const auto& p : pairs) total += p.second.size() + 2;
    joined.reserve(total);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) joined.append("; ");
        joined.append(pairs[i].second.view());
    }
    return joined;
}

std::optional<SecretString> site_cookie_pairs(const http::ResponseHead& head, std::string_view site) {
    auto from = origin_of(head.final_url);
    // Both sides must be in the text() form, with the port written out; a site given without its
    // port would never match.
    if (!from || from->text() != site) return std::nullopt;
    return collect_cookie_pairs(head);
}

bool valid_header_value(std::string_view value) {
    for (unsigned char c : value) {
        // Tab is let through before the control range is refused. Refusing CR and LF keeps a value
        // from starting another header line.
        if (c == 0x09) continue;
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

Exchange::~Exchange() {
    for (auto& header : head.headers) platform::wipe_memory(header.second.data(), header.second.size());
}

Status<AuthError> add_cookie_header(http::Request& request, const SecretString& cookie) {
    if (!valid_header_value(cookie.view())) return Err(AuthError::network("builder error"));
    request.headers.emplace_back("Cookie", std::string(cookie.view()));
    return ok_unit;
}

Result<Exchange, AuthError> send_cms_request(const http::Client& client, http::Request& request,
                                             const WantBody& want_body, const CmsLimits& limits) {
    Exchange exchange;
    // Tells a failure to reach the site from one that came after its head; the latter still
    // returns the status and headers.
    bool head_seen = false;
    bool reading = true;

    http::StreamCallbacks callbacks;
    callbacks.on_head = [&](const http::ResponseHead& head) {
        head_seen = true;
        exchange.head = head;
        // An empty want_body means the body is read.
        reading = want_body ? want_body(head) : true;
        return reading;  // false stops here: the body is dropped unread
    };
    callbacks.on_chunk = [&](std::span<const char> piece) {
        // The check comes before the append, so the body never grows past the cap; a body of
        // exactly max_body bytes still fits.
        if (exchange.body.size() + piece.size() > limits.max_body) return false;
        exchange.body.append(piece.data(), piece.size());
        return true;
    };
    callbacks.keep_going = [] { return true; };

    auto outcome = client.stream(request, callbacks);

    // Runs before any return, so a failed send is wiped too. The strings keep their length but
    // hold zeros, so the request can't be sent again; its url stays intact for the error text
    // below.
    for (auto& header : request.headers) platform::wipe_memory(header.second.data(), header.second.size());
    if (request.body) platform::wipe_memory(request.body->data(), request.body->size());

    if (outcome.ok()) {
        if (!head_seen) exchange.head = std::move(outcome).value();
        return exchange;
    }
    if (!head_seen) return Err(AuthError::network(sending_text(outcome.error().kind, request.url)));
    // A reply over the size cap ends up here too: it is a body error like a broken connection.
    if (reading) exchange.body_error = std::string(kBodyError);
    // When want_body declined the body, as sign-in does for a 401, stopping early is no error:
    // body_error stays empty and the caller judges by the status.
    return exchange;
}

}  // namespace brisvale::auth
