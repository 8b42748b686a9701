#pragma once
// The error kind of the web session and web API commands, with the texts the page shows and
// matches on ("CMS returned 401", "reach", "unauthorized").
#include <cstdint>
#include <string>
#include <string_view>

namespace brisvale::auth {

enum class AuthErrorKind {
    Network,             // "couldn't reach CMS: {}"
    InvalidCredentials,  // "invalid credentials"
    TwoFactor,           // "2FA code required or invalid"
    Cms,                 // "CMS returned {status}: {body}"
    Parse,               // "couldn't parse CMS response: {}"
    CredentialStore,     // "credential store error: {}"
    Superseded,          // "a newer sign-in replaced this one"
    SignedOut,           // "a sign-out ended this session"
};

struct AuthError {
    AuthErrorKind kind;
    std::string text;          // the carried text (body text for Cms); empty when the kind carries none
    std::uint16_t status = 0;  // Cms only

    static AuthError network(std::string text) { return {AuthErrorKind::Network, std::move(text)}; }
    static AuthError invalid_credentials() { return {AuthErrorKind::InvalidCredentials, {}}; }
    static AuthError two_factor() { return {AuthErrorKind::TwoFactor, {}}; }
    static AuthError cms(std::uint16_t status, std::string body) {
        return {AuthErrorKind::Cms, std::move(body), status};
    }
    static AuthError parse(std::string text) { return {AuthErrorKind::Parse, std::move(text)}; }
    static AuthError credential_store(std::string text) { return {AuthErrorKind::CredentialStore, std::move(text)}; }
    // A sign-in step whose reply landed after a newer sign-in was sent: its session was not kept.
    static AuthError superseded() { return {AuthErrorKind::Superseded, {}}; }
    // A sign-in step of a session that a sign-out ended while it was out: its session was not kept.
    static AuthError signed_out() { return {AuthErrorKind::SignedOut, {}}; }

    // The text the command call fails with.
    std::string message() const;

    bool operator==(const AuthError&) const = default;
};

// Carried texts of Parse that the commands produce themselves.
inline constexpr std::string_view kInvalidMethod = "invalid HTTP method";
inline constexpr std::string_view kNoLoginCookie = "CMS didn't set a session cookie on login";
inline constexpr std::string_view kNoPendingSession = "no pending session \u2014 please log in again";
inline constexpr std::string_view kDecodeBody = "error decoding response body";
// A path that would leave the site's origin (see cms_fetch).
inline constexpr std::string_view kOffSitePath = "request path must begin with \"/\" and stay on the web site";

}  // namespace brisvale::auth
