#pragma once
// The signed-in session once a sign-in has stored its cookie: is there one, sign out, who am I.
#include "commands/auth/auth_error.h"
#include "commands/auth/cms_http.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::auth {

// True when a cookie is held in memory or in the credential store. Sends nothing.
bool has_session_token();

// Signs out: forgets the session held as it begins, here, and then tells the site that set it
// (when it is this one) with the cookie already read, whatever the site answers or whether it is
// reached at all; waits for that request (or its deadlines) before answering. Only the cookie held
// as it begins is forgotten: a session stored since (a sign-in sent meanwhile) is newer and stays.
// A reply of the ended session that sets a new cookie, landing while the sign-out is out or after,
// keeps nothing, and the session under that cookie is ended on the site too (begin_sign_out).
// Fails only when a remembered session could not be forgotten (forget_session_cookie); the memory
// slot is emptied, and the site told, all the same.
Status<AuthError> logout(const std::string& cms_base, const CmsLimits& limits = {});

// logout, answering as soon as the session is forgotten here: the site is told on a thread of its
// own, under the same deadlines. A launcher that closes before that request has ended may leave the
// site untold (the session then stays open there until the site lets it expire).
Status<AuthError> logout_telling_site_later(const std::string& cms_base, const CmsLimits& limits = {});

// Asks the site to end the session of `cookie` (the logout request), whatever it answers and
// whether it is reached at all; what is stored is not touched.
void end_site_session(const std::string& cms_base, const SecretString& cookie, const CmsLimits& limits = {});

// The account record the site answers to "/launcher_api/me"; a 401 forgets the cookie it sent.
Result<SortedJson, AuthError> fetch_me(const std::string& cms_base, const CmsLimits& limits = {});

}  // namespace brisvale::auth
