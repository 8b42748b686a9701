#pragma once
// The web session commands as the bridge calls them. All six run as tasks (never on the window
// thread: they wait for the network and the credential store).
//
//  auth_me(cmsBase: text) -> the site's account record, any JSON value.
//      Errors: "invalid credentials" (no cookie held, or 401, which also forgets the cookie),
//      "couldn't reach CMS: {}", "CMS returned {}: {}", "couldn't parse CMS response: {}".
//  cms_fetch(cmsBase: text, method: text, path: text, body: optional JSON) -> the reply's JSON
//      value (null for an empty body), object keys in byte order. Errors: "couldn't reach CMS: {}",
//      "CMS returned {}: {}", "couldn't parse CMS response: {}" (also "invalid HTTP method" and a
//      path that does not begin with "/" or leaves the site).
//  auth_login(cmsBase, username, password: text, remember: bool) -> {"kind":"ok","username":...}
//      or {"kind":"needs2fa","pending_token":...}. Errors: the above, "invalid credentials",
//      "credential store error: {}".
//  auth_login_2fa(cmsBase, pendingToken, code, username: text, remember: bool) ->
//      {"kind":"ok","username":...}. Errors: the above, "2FA code required or invalid".
//  auth_logout(cmsBase: text) -> null, once the session is forgotten here (keyring and memory);
//      the site is then told on a thread of its own, its answer ignored. Once its argument is
//      read, fails only with "credential store error: the remembered session could not be
//      forgotten: {}" (the keyring refused the delete and it could not be kept for later either);
//      the memory slot is emptied, and the site told, regardless.
//  auth_has_token() -> true / false. Never fails; sends nothing.
#include "lib/bridge/command_spec.h"

namespace brisvale::auth {

CommandReply auth_me(const CommandArgs& args, AppHandle& app);
CommandReply cms_fetch(const CommandArgs& args, AppHandle& app);
CommandReply auth_login(const CommandArgs& args, AppHandle& app);
CommandReply auth_login_2fa(const CommandArgs& args, AppHandle& app);
CommandReply auth_logout(const CommandArgs& args, AppHandle& app);
CommandReply auth_has_token(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::auth
