#pragma once
// What every web API command shares: its HTTP client, the request address, the transport error
// texts and the session cookie taken from a reply's Set-Cookie headers.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/auth/auth_error.h"
#include "lib/build_info.h"
#include "lib/http/http_client.h"
#include "lib/result.h"
#include "platform/credential_store.h"

namespace brisvale::auth {

using platform::SecretString;

inline constexpr std::string_view kUserAgent = "brisvale-launcher/" BRISVALE_VERSION;

// Bounds of one web API call once connected. The site normally answers in well under a second;
// these only keep a site that accepts the connection and never finishes from holding a command
// (and with it sign-out) forever.
struct CmsLimits {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds total{60000};   // whole request, reply included
    std::chrono::milliseconds stall{30000};   // no byte received for this long
    std::size_t max_body = 16 * 1024 * 1024;  // a larger reply is a body error
};

// A fresh client for one command call: our User-Agent, the connect time-out, proxies from the
// environment, everything else the client's defaults.
Result<std::unique_ptr<http::Client>, AuthError> build_cms_client(const CmsLimits& limits = {});

// The origin without its trailing "/"s, then the path unchanged.
std::string join_cms_url(std::string_view base, std::string_view path);

// Scheme, host and port of an absolute address as the HTTP client reads it, lower-case, the port
// always written: "https://example.org:443". Nothing for an address without a host.
struct SiteOrigin {
    std::string scheme, host, port;
    std::string text() const { return scheme + "://" + host + ":" + port; }
    bool operator==(const SiteOrigin&) const = default;
};
std::optional<SiteOrigin> origin_of(std::string_view address);

// The origin text of `cms_base`, the site a session belongs to. An origin that forms no address
// fails as sending to it would: Network "builder error for url ({cms_base}{path})".
Result<std::string, AuthError> site_of(std::string_view cms_base, std::string_view path);

// The session cookie set by a reply: the name=value part of each Set-Cookie header, later pairs
// of a name replacing earlier ones in place, joined by "; ". Nothing when the reply sets none.
std::optional<SecretString> collect_cookie_pairs(const http::ResponseHead& head);

// collect_cookie_pairs of a reply that came from `site` (an origin's text()); nothing for a reply
// from any other origin (the end of a redirect to another host), whose cookies are not ours.
std::optional<SecretString> site_cookie_pairs(const http::ResponseHead& head, std::string_view site);

// A value that may be sent in a header: tab, visible ASCII, space and bytes from 0x80 up.
bool valid_header_value(std::string_view value);

// One request and its reply.
struct Exchange {
    http::ResponseHead head;
    std::string body;                       // raw bytes as received (when read)
    std::optional<std::string> body_error;  // the client's text when reading the body failed

    Exchange() = default;
    Exchange(Exchange&&) = default;
    Exchange& operator=(Exchange&&) = default;
    ~Exchange();  // zeroes the reply's header values (they carry the session cookie)
};

// Decides, once the reply's head is known, whether its body is read at all.
using WantBody = std::function<bool(const http::ResponseHead&)>;

// Sends the request and waits for the reply. A failure before the reply's head is Network with the
// client's text ("error sending request for url (...)"); a failure while reading the body is kept
// in body_error. The request's header values and body are zeroed once sent.
Result<Exchange, AuthError> send_cms_request(const http::Client& client, http::Request& request,
                                             const WantBody& want_body, const CmsLimits& limits = {});

// A Cookie header for the request; a cookie that is not a valid header value is a Network error.
Status<AuthError> add_cookie_header(http::Request& request, const SecretString& cookie);

}  // namespace brisvale::auth
