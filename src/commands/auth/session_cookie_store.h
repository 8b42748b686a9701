#pragma once
// Where the web session cookie lives: a process-wide memory slot (a session that ends with the
// process, or a sign-in waiting for its second factor) or the desktop credential store (a
// remembered session). The slot wins over the store. Each cookie is kept with the origin of the
// site that set it (in the store as a visible attribute beside it), and is handed out only for
// that origin. Credential-store calls block: these functions run on command task threads only.
// Nothing here knows HTTP.
#include <cstdint>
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
// credential (a remembered session that cannot be forgotten is logged), then keeps the cookie in
// the slot. Stores are serialised, so that concurrent ones never leave one cookie in the slot and
// another in the store: the last one wins whole.
Status<AuthError> store_session_cookie(const SecretString& cookie, std::string_view origin, bool remember);

// Sign-ins are numbered as they are sent. A reply that lands after a newer sign-in was sent
// answers a sign-in the player has left (the code check given up with Start over, an older
// sign-in, a web API request of the older session): it must never replace the newer sign-in's
// cookie. So each step that keeps a cookie takes the number current when it began, and keeps its
// cookie only while no newer sign-in has been sent; the check and the keeping are one step.
using SignInNumber = std::uint64_t;

// Counts a sign-in about to be sent and gives its number. A store that was checked against the
// number before is finished first, so that this sign-in's own store comes after it.
SignInNumber begin_sign_in();

// The number of the latest sign-in sent (0 before the first).
SignInNumber latest_sign_in();

// store_session_cookie for the sign-in numbered `sign_in`: false, with nothing changed, once a
// newer sign-in has been sent.
Result<bool, AuthError> store_sign_in_cookie(SignInNumber sign_in, const SecretString& cookie, std::string_view origin,
                                             bool remember);

// What became of a cookie that a reply to a step of a held session set.
enum class ReplyCookie {
    Kept,       // stored where that session was held
    Dropped,    // that session is no longer the one held: a newer sign-in was sent, or stored since
    SignedOut,  // a sign-out has ended that session: the cookie opens a session nobody holds, which
                // the caller ends on the site with that very cookie
};

// store_sign_in_cookie for a code check, whose request carried `pending` (the session waiting for
// its second factor): Dropped, with nothing changed, also when the cookie held for `origin` is no
// longer `pending`. A code check sent after a newer sign-in was sent takes that sign-in's number,
// and only this finds that the newer one has stored its own cookie since. SignedOut once a
// sign-out has ended `pending`.
Result<ReplyCookie, AuthError> store_code_check_cookie(SignInNumber sign_in, const SecretString& pending,
                                                       const SecretString& cookie, std::string_view origin,
                                                       bool remember);

// Puts the cookie of a sign-in waiting for its second factor into the slot and leaves the store
// alone; false, with nothing changed, once a sign-in newer than `sign_in` has been sent.
bool hold_pending_cookie(SignInNumber sign_in, const SecretString& cookie, std::string_view origin);

// Keeps a cookie that a web API reply set (a new one, or an emptied one) where the session the
// request carried was held: a session of this run alone (one not remembered, or a sign-in waiting
// for its second factor) in memory, the store left as it is; a remembered one in the store, and,
// when the store refuses it, in memory for this run rather than not at all (its next cookie is
// offered to the store again). With none carried, it goes where a session held now for another
// site lives, else in memory. It answers the session the request carried (`sent`, none when it
// carried none), so nothing changes (Dropped) once a sign-in newer than `session` has been sent,
// nor when the cookie held for `origin` is no longer `sent`: a newer sign-in stored since (even
// one sent before the request), or a sign-out. Once a sign-out has ended `sent`, whether it is
// still out or done, the answer is SignedOut. The check and the store are one step, ordered with
// the sign-ins' own stores.
ReplyCookie store_rotated_cookie(SignInNumber session, const std::optional<SecretString>& sent,
                                 const SecretString& cookie, std::string_view origin);

// The session a sign-out ends: the cookie held as it begins (for whichever site), and whether it
// belongs to the site the sign-out tells (a cookie remembered before origins were kept belongs to
// the first site that asks for it).
struct EndedSession {
    SecretString cookie;
    bool of_site = false;
};

// Begins a sign-out that tells `site` (none: an origin that forms no address): reads the session
// held now and marks it ended in one step, ordered with every store, so that from here on no reply
// of that session keeps a cookie, whether it lands while the sign-out is out or after it
// (store_rotated_cookie and store_code_check_cookie answer SignedOut). Nothing when no session is
// held.
std::optional<EndedSession> begin_sign_out(std::optional<std::string_view> site);

// Forgets the session `sent` (the cookie a sign-out or a refused request carried) wherever it is
// still held, and nothing else: a newer session stored while that request was out stays. When it
// is the slot's, a remembered one under it goes too, as a sign-out always ended both; so does a
// remembered one that cannot be read now (it may be the one sent). With none sent (nothing
// readable was held), only a credential that cannot be read is removed, and only while nothing
// else is held. Fails as delete_stored_cookie does.
Status<AuthError> forget_session_cookie(const std::optional<SecretString>& sent);

// Removes the stored credential. Nothing stored is no failure, and neither is a delete the
// keyring refuses (locked, not answering) once it waits to be done: that credential is never read
// again (see CredentialEntry::delete_credential). Fails only when the delete could not even be
// kept for later, with "credential store error: the remembered session could not be forgotten:
// {}".
Status<AuthError> delete_stored_cookie();

// Empties the memory slot.
void clear_cookie_cache();

// True when the store holds a cookie that can be read now.
bool stored_cookie_readable();

}  // namespace brisvale::auth
