#pragma once
// Where the web session cookie lives: a process-wide memory slot (a session that ends with the
// process, or a sign-in waiting for its second factor) or the desktop credential store (a
// remembered session). The slot wins over the store. Credential-store calls block: these
// functions run on command task threads only. Nothing here knows HTTP.
#include <optional>

#include "commands/auth/auth_error.h"
#include "lib/result.h"
#include "platform/credential_store.h"

namespace brisvale::auth {

using platform::SecretString;

inline constexpr std::string_view kCredentialService = "com.brisvale.launcher";
inline constexpr std::string_view kCredentialAccount = "session-cookie";

// The credential of the session cookie (no store call yet).
Result<platform::CredentialEntry, AuthError> session_cookie_entry();

// The slot's cookie, else the store's, else nothing. Never fails; reading the store does not fill
// the slot.
std::optional<SecretString> load_session_cookie();

// remember true: empties the slot, then writes the store (fails with CredentialStore, the slot
// staying empty). remember false: deletes the stored credential, then keeps the cookie in the slot.
Status<AuthError> store_session_cookie(const SecretString& cookie, bool remember);

// Removes the stored credential; every failure is dropped.
void delete_stored_cookie();

// Empties the memory slot.
void clear_cookie_cache();

// Replaces the slot's value and leaves the store alone (a sign-in waiting for its second factor).
void replace_slot_cookie(const SecretString& cookie);

// True when the store holds a cookie that can be read now.
bool stored_cookie_readable();

}  // namespace brisvale::auth
