#include "commands/auth/login.h"

#include "commands/auth/session_commands.h"
#include "commands/auth/session_cookie_store.h"
#include "lib/json_strict/json_strict.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"

namespace brisvale::auth {
namespace {

namespace js = json_strict;

const js::RecordSpec<LoginPayload>& login_payload_spec() {
    static const js::RecordSpec<LoginPayload> spec{
        "LoginPayload",
        {
            js::optional_field("requires2fa", &LoginPayload::requires2fa, js::nullable(js::boolean())),
            js::optional_field("pendingToken", &LoginPayload::pendingToken, js::nullable(js::text())),
            js::optional_field("username", &LoginPayload::username, js::nullable(js::text())),
        },
    };
    return spec;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

AuthError cms_error(const Exchange& reply) {
    std::string text = reply.body_error ? std::string() : lossy_utf8(reply.body);
    return AuthError::cms(static_cast<std::uint16_t>(reply.head.status), std::move(text));
}

Json ok_result(const LoginPayload& payload, const std::string& typed_username) {
    Json out = Json::object();
    out["kind"] = "ok";
    out["username"] = payload.username.value_or(typed_username);
    return out;
}

// A sign-in step whose session came after a newer sign-in was sent: that session is kept nowhere,
// so the site is asked to end it with its own cookie (never the stored one, the newer sign-in's).
AuthError superseded(const std::string& cms_base, const SecretString& cookie, const CmsLimits& limits) {
    end_site_session(cms_base, cookie, limits);
    return AuthError::superseded();
}

// Sends one sign-in POST; the body of a 401 is not read.
Result<Exchange, AuthError> post_json(const std::string& cms_base, std::string_view path, SecretString body,
                                      const std::optional<SecretString>& cookie, const CmsLimits& limits) {
    auto client = build_cms_client(limits);
    if (!client) return Err(std::move(client).error());
    http::Request request;
    request.method = "POST";
    request.url = join_cms_url(cms_base, path);
    request.headers.emplace_back("Content-Type", "application/json");
    if (cookie) {
        auto added = add_cookie_header(request, *cookie);
        if (!added) return Err(std::move(added).error());
    }
    request.body = std::string(body.view());
    return send_cms_request(
        **client, request, [](const http::ResponseHead& head) { return head.status != 401; }, limits);
}

}  // namespace

Result<LoginPayload, AuthError> decode_login_payload(std::string_view body) {
    auto decoded = js::parse_document(body, js::record(login_payload_spec()));
    if (!decoded) return Err(AuthError::parse(std::string(kDecodeBody)));
    return std::move(decoded).value();
}

void append_json_string(SecretString& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (c < 0x20) {
                    char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                    out.append(std::string_view(escaped, sizeof escaped));
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

Result<Json, AuthError> login(const LoginArgs& args, const CmsLimits& limits) {
    SecretString body;
    body.reserve(32 + args.username.size() * 2 + args.password.size() * 6);
    body.append("{\"username\":");
    append_json_string(body, args.username);
    body.append(",\"password\":");
    append_json_string(body, args.password.view());
    body.push_back('}');

    auto site = site_of(args.cms_base, "/launcher_api/login");
    if (!site) return Err(std::move(site).error());

    // Counted before it is sent: from now on, a reply to an older sign-in or its code check keeps
    // nothing.
    const SignInNumber sign_in = begin_sign_in();
    // The first step never carries a stored cookie.
    auto sent = post_json(args.cms_base, "/launcher_api/login", std::move(body), std::nullopt, limits);
    if (!sent) return Err(std::move(sent).error());
    const Exchange& reply = sent.value();

    if (reply.head.status == 401) return Err(AuthError::invalid_credentials());
    if (!is_success(reply.head.status)) return Err(cms_error(reply));

    // Only the site's own reply sets its session (a redirect may have ended elsewhere).
    std::optional<SecretString> cookie = site_cookie_pairs(reply.head, *site);
    if (reply.body_error) return Err(AuthError::parse(*reply.body_error));
    auto payload = decode_login_payload(reply.body);
    if (!payload) return Err(std::move(payload).error());

    if (payload->requires2fa.value_or(false)) {
        // The half-finished sign-in lives in memory only; a remembered session stays untouched.
        if (cookie && !hold_pending_cookie(sign_in, *cookie, *site)) {
            return Err(superseded(args.cms_base, *cookie, limits));
        }
        Json out = Json::object();
        out["kind"] = "needs2fa";
        out["pending_token"] = payload->pendingToken.value_or("session");
        return out;
    }

    if (!cookie) return Err(AuthError::parse(std::string(kNoLoginCookie)));
    auto stored = store_sign_in_cookie(sign_in, *cookie, *site, args.remember);
    if (!stored) {
        AuthError error = std::move(stored).error();
        log::error(log::kAuthTarget, "login ok but cookie store failed",
                   {log::text("user", args.username), log::number("remember", args.remember),
                    log::display("error", error.message())});
        return Err(std::move(error));
    }
    if (!*stored) return Err(superseded(args.cms_base, *cookie, limits));
    log::info(log::kAuthTarget, "login ok; cookie stored",
              {log::text("user", args.username), log::number("remember", args.remember)});
    return ok_result(*payload, args.username);
}

Result<Json, AuthError> login_second_factor(const SecondFactorArgs& args, const CmsLimits& limits) {
    auto site = site_of(args.cms_base, "/launcher_api/login/2fa");
    if (!site) {
        if (!load_session_cookie()) return Err(AuthError::parse(std::string(kNoPendingSession)));
        return Err(std::move(site).error());
    }
    // The sign-in this code finishes: the latest one sent, taken before its cookie is read.
    const SignInNumber sign_in = latest_sign_in();
    // A cookie set by another site is no pending session of this one.
    std::optional<SecretString> cookie = load_session_cookie_for(*site);
    if (!cookie) return Err(AuthError::parse(std::string(kNoPendingSession)));

    SecretString body;
    body.reserve(16 + args.code.size() * 6);
    body.append("{\"code\":");
    append_json_string(body, args.code.view());
    body.push_back('}');

    auto sent = post_json(args.cms_base, "/launcher_api/login/2fa", std::move(body), cookie, limits);
    if (!sent) return Err(std::move(sent).error());
    const Exchange& reply = sent.value();

    // A wrong code changes nothing: the pending cookie stays for the next try.
    if (reply.head.status == 401) return Err(AuthError::two_factor());
    if (!is_success(reply.head.status)) return Err(cms_error(reply));

    std::optional<SecretString> fresh = site_cookie_pairs(reply.head, *site);
    const SecretString& final_cookie = fresh ? *fresh : *cookie;
    if (reply.body_error) return Err(AuthError::parse(*reply.body_error));
    auto payload = decode_login_payload(reply.body);
    if (!payload) return Err(std::move(payload).error());

    // A code check given up for a newer sign-in (sent after it, or stored before this reply)
    // still signs in on the site: that session must neither replace the newer one nor outlive it.
    // So must one whose session a sign-out ended while it was out.
    auto stored = store_code_check_cookie(sign_in, *cookie, final_cookie, *site, args.remember);
    if (!stored) return Err(std::move(stored).error());
    if (*stored == ReplyCookie::Dropped) return Err(superseded(args.cms_base, final_cookie, limits));
    if (*stored == ReplyCookie::SignedOut) {
        end_site_session(args.cms_base, final_cookie, limits);
        return Err(AuthError::signed_out());
    }
    return ok_result(*payload, args.username);
}

}  // namespace brisvale::auth
