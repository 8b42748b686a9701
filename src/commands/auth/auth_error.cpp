/*
 * Builds the text a failed command answers with from an error's kind, adding the carried text or
 * status only for kinds that have one. The page matches on parts of these strings, so a changed
 * wording can change what it does.
 */
#include "commands/auth/auth_error.h"

#include <fmt/format.h>

namespace brisvale::auth {

std::string AuthError::message() const {
    switch (kind) {
        case AuthErrorKind::Network: return fmt::format("couldn't reach CMS: {}", text);
        case AuthErrorKind::InvalidCredentials: return "invalid credentials";
        case AuthErrorKind::TwoFactor: return "2FA code required or invalid";
        case AuthErrorKind::Cms: return fmt::format("CMS returned {}: {}", status, text);
        case AuthErrorKind::Parse: return fmt::format("couldn't parse CMS response: {}", text);
        case AuthErrorKind::CredentialStore: return fmt::format("credential store error: {}", text);
        case AuthErrorKind::Superseded: return "a newer sign-in replaced this one";
        case AuthErrorKind::SignedOut: return "a sign-out ended this session";
    }
    // The switch has no default, so only a kind outside the enumerators gets here.
    return "couldn't parse CMS response: unknown error";
}

}  // namespace brisvale::auth
