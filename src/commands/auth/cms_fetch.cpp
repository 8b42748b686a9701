#include "commands/auth/cms_fetch.h"

#include "commands/auth/session_commands.h"
#include "commands/auth/session_cookie_store.h"
#include "lib/json_strict/json_strict.h"
#include "lib/text/echo_cut.h"
#include "lib/text/utf8.h"

namespace brisvale::auth {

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
    auto base = origin_of(origin);
    if (!base || (base->scheme != "http" && base->scheme != "https")) {
        return Err(
            AuthError::network(base ? "builder error for url (" + cut_for_echo(address) + ")" : "builder error"));
    }
    auto target = origin_of(address);
    if (!target) return Err(AuthError::network("builder error for url (" + cut_for_echo(address) + ")"));
    if (*target != *base) {
        return Err(AuthError::parse(std::string(kOffSitePath)));
    }
    return address;
}

Result<SortedJson, AuthError> fetch_cms(const CmsFetchRequest& call, const CmsLimits& limits) {
    if (!valid_method_token(call.method)) return Err(AuthError::parse(std::string(kInvalidMethod)));
    auto address = site_address(call.cms_base, call.path);
    if (!address) return Err(std::move(address).error());
    // site_address has read the origin already.
    const std::string site = origin_of(join_cms_url(call.cms_base, ""))->text();

    // The session this request belongs to, taken before its cookie is read: a reply that lands
    // after a newer sign-in was sent, or once another cookie is held, rotates nothing.
    const SignInNumber session = latest_sign_in();
    // The session cookie goes only to the site that set it.
    std::optional<SecretString> sent_cookie = load_session_cookie_for(site);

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

    // Any reply of the site may rotate the session, a failing one included; a reply that a
    // redirect brought from elsewhere changes nothing stored. A session the player has signed out
    // of must not live on under its new cookie, on the site either.
    if (auto fresh = site_cookie_pairs(reply.head, site); fresh && (!sent_cookie || !(*fresh == *sent_cookie))) {
        if (store_rotated_cookie(session, sent_cookie, *fresh, site) == ReplyCookie::SignedOut) {
            end_site_session(call.cms_base, *fresh, limits);
        }
    }

    if (reply.body_error) return Err(AuthError::parse(*reply.body_error));
    std::string text = lossy_utf8(reply.body);
    if (reply.head.status < 200 || reply.head.status > 299) {
        return Err(AuthError::cms(static_cast<std::uint16_t>(reply.head.status), std::move(text)));
    }
    if (text.empty()) return SortedJson(nullptr);
    auto value = json_strict::parse_value(text);
    if (!value) return Err(AuthError::parse(value.error().message()));
    return std::move(value).value();
}

}  // namespace brisvale::auth
