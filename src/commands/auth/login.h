#pragma once
// Signing in to the web site: user name and password, then a second-factor code when the site
// asks for one. The session cookie goes to the session cookie store.
#include <optional>
#include <string>

#include "commands/auth/auth_error.h"
#include "commands/auth/cms_http.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::auth {

// What the site answers to either sign-in request.
struct LoginPayload {
    std::optional<bool> requires2fa;
    std::optional<std::string> pendingToken;
    std::optional<std::string> username;
};

// The whole body as one LoginPayload; anything else is Parse "error decoding response body".
Result<LoginPayload, AuthError> decode_login_payload(std::string_view body);

// Appends `text` as a JSON string (quotes included): " and \ escaped, \b \t \n \f \r, other
// control characters as \u00xx, everything else unchanged.
void append_json_string(SecretString& out, std::string_view text);

struct LoginArgs {
    std::string cms_base;
    std::string username;
    SecretString password;
    bool remember = false;
};

struct SecondFactorArgs {
    std::string cms_base;
    std::string pending_token;  // accepted and never sent: the cookie ties the two steps together
    SecretString code;
    std::string username;
    bool remember = false;
};

// The LoginResult: {"kind":"ok","username":...} or {"kind":"needs2fa","pending_token":...}.
Result<Json, AuthError> login(const LoginArgs& args, const CmsLimits& limits = {});
Result<Json, AuthError> login_second_factor(const SecondFactorArgs& args, const CmsLimits& limits = {});

}  // namespace brisvale::auth
