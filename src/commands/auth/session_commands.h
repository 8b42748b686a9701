#pragma once
// The signed-in session once a sign-in has stored its cookie: is there one, sign out, who am I.
#include "commands/auth/auth_error.h"
#include "commands/auth/cms_http.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::auth {

// True when a cookie is held in memory or in the credential store. Sends nothing.
bool has_session_token();

// Tells the site (when a cookie is held) and then forgets the cookie in both places, whatever the
// site answered or whether it was reached at all.
void logout(const std::string& cms_base, const CmsLimits& limits = {});

// The account record the site answers to "/launcher_api/me"; a 401 ends the stored session.
Result<SortedJson, AuthError> fetch_me(const std::string& cms_base, const CmsLimits& limits = {});

}  // namespace brisvale::auth
