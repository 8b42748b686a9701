#include "commands/auth/session_commands.h"

#include <memory>
#include <system_error>
#include <thread>

#include "commands/auth/session_cookie_store.h"
#include "lib/json_strict/json_strict.h"
#include "lib/text/utf8.h"

namespace brisvale::auth {
namespace {

// A sign-out once the session is forgotten here: how forgetting went, and the cookie to end the
// session with on the site (none when no session was held, or when it belongs to another site).
struct ForgottenHere {
    Status<AuthError> forgotten;
    std::optional<SecretString> tell_site;
};

ForgottenHere forget_for_sign_out(const std::string& cms_base) {
    // This sign-out ends the session held as it begins, whichever site set it; from this moment no
    // reply of that session keeps a cookie (one that rotates it while the sign-out is out would
    // otherwise outlive it).
    auto site = site_of(cms_base, "/launcher_api/logout");
    auto ended = begin_sign_out(site ? std::optional<std::string_view>(*site) : std::nullopt);
    if (!ended) return {forget_session_cookie(std::nullopt), std::nullopt};
    // Forgotten before the site is asked: a site that is slow or never answers must not keep the
    // session held here, where the next start (after the window was closed meanwhile) would sign
    // in with it. A cookie set by another site is never sent there; it is forgotten all the same.
    auto forgotten = forget_session_cookie(ended->cookie);
    if (!ended->of_site) return {std::move(forgotten), std::nullopt};
    return {std::move(forgotten), std::move(ended->cookie)};
}

// What a sign-out still has to tell the site, owned by the thread that tells it.
struct SiteSignOut {
    std::string cms_base;
    SecretString cookie;
    CmsLimits limits;
};

void tell_site_in_background(std::string cms_base, SecretString cookie, const CmsLimits& limits) {
    // Held outside the thread's closure, so that the cookie is still there to send when no thread
    // can be started.
    auto job = std::make_shared<SiteSignOut>(SiteSignOut{std::move(cms_base), std::move(cookie), limits});
    try {
        std::thread([job] {
            // Nothing may leave a detached thread: the site is simply not told.
            try {
                end_site_session(job->cms_base, job->cookie, job->limits);
            } catch (...) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the site is told before the sign-out answers.
        end_site_session(job->cms_base, job->cookie, job->limits);
    }
}

}  // namespace

bool has_session_token() { return load_session_cookie().has_value(); }

void end_site_session(const std::string& cms_base, const SecretString& cookie, const CmsLimits& limits) {
    auto client = build_cms_client(limits);
    if (!client) return;
    http::Request request;
    request.method = "POST";
    request.url = join_cms_url(cms_base, "/launcher_api/logout");
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = "{}";
    if (!add_cookie_header(request, cookie)) return;
    (void)send_cms_request(
        **client, request, [](const http::ResponseHead&) { return false; }, limits);
}

Status<AuthError> logout(const std::string& cms_base, const CmsLimits& limits) {
    auto here = forget_for_sign_out(cms_base);
    // Whatever the site answers, and whether it is reached at all, the session has ended here.
    if (here.tell_site) end_site_session(cms_base, *here.tell_site, limits);
    return std::move(here.forgotten);
}

Status<AuthError> logout_telling_site_later(const std::string& cms_base, const CmsLimits& limits) {
    auto here = forget_for_sign_out(cms_base);
    if (here.tell_site) tell_site_in_background(cms_base, std::move(*here.tell_site), limits);
    return std::move(here.forgotten);
}

Result<SortedJson, AuthError> fetch_me(const std::string& cms_base, const CmsLimits& limits) {
    auto site = site_of(cms_base, "/launcher_api/me");
    if (!site) {
        if (!load_session_cookie()) return Err(AuthError::invalid_credentials());
        return Err(std::move(site).error());
    }
    // A cookie set by another site is no session of this one.
    auto cookie = load_session_cookie_for(*site);
    if (!cookie) return Err(AuthError::invalid_credentials());

    auto client = build_cms_client(limits);
    if (!client) return Err(std::move(client).error());
    http::Request request;
    request.method = "GET";
    request.url = join_cms_url(cms_base, "/launcher_api/me");
    if (auto added = add_cookie_header(request, *cookie); !added) return Err(std::move(added).error());

    auto sent = send_cms_request(
        **client, request, [](const http::ResponseHead& head) { return head.status != 401; }, limits);
    if (!sent) return Err(std::move(sent).error());
    const Exchange& reply = sent.value();

    if (reply.head.status == 401) {
        // The session is over whatever the store says; a sign-out reports a store that refuses.
        (void)forget_session_cookie(*cookie);
        return Err(AuthError::invalid_credentials());
    }
    if (reply.head.status < 200 || reply.head.status > 299) {
        std::string text = reply.body_error ? std::string() : lossy_utf8(reply.body);
        return Err(AuthError::cms(static_cast<std::uint16_t>(reply.head.status), std::move(text)));
    }
    if (reply.body_error) return Err(AuthError::parse(*reply.body_error));
    // Unlike cms_fetch, the reader's own message is not passed on.
    auto value = json_strict::parse_value(lossy_utf8(reply.body));
    if (!value) return Err(AuthError::parse(std::string(kDecodeBody)));
    return std::move(value).value();
}

}  // namespace brisvale::auth
