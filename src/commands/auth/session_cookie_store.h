#pragma once
// Where the web session cookie lives: a process-wide memory slot (a session that ends with the
// process, or a sign-in waiting for its second factor) or the desktop credential store (a
// remembered session). The slot wins over the store. Each cookie is kept with the origin of the
// site that set it (in the store as a visible attribute beside it), and is handed out only for
// that origin. Credential-store calls block: these functions run on command task threads only.
// Nothing here knows HTTP.
#include <optional>
#include <string>
#include <string_view>

#include "commands/auth/auth_error.h"
#include "lib/result.h"
#include "platform/credential_store.h"

namespace brisvale::auth {

using platform::SecretString;

inline constexpr std::string_view kCredentialService = "com.brisvale.launcher";
inline constexpr std::string_view kCredentialAccount = "session-cookie";

// A held cookie and the origin ("http://host:port", as SiteOrigin::text writes it) of the site
// that set it; none only for a cookie remembered before origins were kept.
struct SessionCookie {
    SecretString cookie;
    std::optional<std::string> origin;
};

// The credential of the session cookie (no store call yet).
Result<platform::CredentialEntry, AuthError> session_cookie_entry();

// The slot's cookie, else the store's, else nothing, whichever site it belongs to. Never fails;
// reading the store does not fill the slot.
std::optional<SessionCookie> load_session_cookie();

// The cookie to send to `origin`: what load_session_cookie finds, when it belongs to that
// origin. A cookie remembered before origins were kept belongs to the first origin it is asked
// for, and is bound to it in the store now.
std::optional<SecretString> load_session_cookie_for(std::string_view origin);

// Keeps `cookie` as the session set by `origin`. remember true: empties the slot, then writes the
// store (fails with CredentialStore, the slot staying empty). remember false: deletes the stored
// credential, then keeps the cookie in the slot. Stores are serialised, so that concurrent ones
// never leave one cookie in the slot and another in the store: the last one wins whole.
Status<AuthError> store_session_cookie(const SecretString& cookie, std::string_view origin, bool remember);

// Removes the stored credential; every failure is dropped.
void delete_stored_cookie();

// Empties the memory slot.
void clear_cookie_cache();

// Replaces the slot's value and leaves the store alone (a sign-in waiting for its second factor).
void replace_slot_cookie(const SecretString& cookie, std::string_view origin);

// True when the store holds a cookie that can be read now.
bool stored_cookie_readable();

}  // namespace brisvale::auth
