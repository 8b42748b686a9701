#include "commands/auth/session_cookie_store.h"

#include <deque>
#include <mutex>

#include "lib/log/log.h"

namespace brisvale::auth {
namespace {

// What the memory slot holds: the cookie of a session of this run alone (one not remembered, or a
// sign-in waiting for its second factor), or of a remembered session whose latest cookie the
// store refused, kept here for this run rather than lost.
struct SlotValue {
    SessionCookie held;
    bool remembered = false;
};

// One optional cookie under one lock. The lock is held only to copy, replace or empty the value,
// never across a store call or a network wait. If a holder fails while holding it (a copy that
// cannot allocate), the slot is marked broken for the rest of the run: reads then see nothing and
// writes change nothing, so a half-written value is never handed out.
class SessionCookieSlot {
public:
    std::optional<SessionCookie> copy() {
        auto value = copy_value();
        if (!value) return std::nullopt;
        return std::move(value->held);
    }
    std::optional<SlotValue> copy_value() {
        std::lock_guard lock(mutex_);
        if (broken_) return std::nullopt;
        try {
            return value_;
        } catch (...) {
            broken_ = true;
            return std::nullopt;
        }
    }
    void replace(const SecretString& cookie, std::string_view origin, bool remembered = false) {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        try {
            value_ = SlotValue{SessionCookie{cookie, std::string(origin)}, remembered};
        } catch (...) {
            broken_ = true;
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        if (!broken_) value_.reset();
    }
    bool holds(const SecretString& cookie) {
        std::lock_guard lock(mutex_);
        return !broken_ && value_ && value_->held.cookie == cookie;
    }
    SignInNumber count_sign_in() {
        std::lock_guard lock(mutex_);
        return ++sign_ins_;
    }
    SignInNumber latest_sign_in() {
        std::lock_guard lock(mutex_);
        return sign_ins_;
    }
    void mark_ended(const SecretString& cookie) {
        std::lock_guard lock(mutex_);
        if (ended_.size() == kEndedKept) ended_.pop_front();
        ended_.push_back(cookie);
    }
    bool ended(const SecretString& cookie) {
        std::lock_guard lock(mutex_);
        for (const auto& gone : ended_) {
            if (gone == cookie) return true;
        }
        return false;
    }

private:
    // A request ends within its time limit (a minute), so a few of the latest sign-outs are all a
    // reply can still answer for.
    static constexpr std::size_t kEndedKept = 32;

    std::mutex mutex_;
    bool broken_ = false;
    std::optional<SlotValue> value_;
    SignInNumber sign_ins_ = 0;       // sign-ins sent in this run; kept apart from the value and its broken mark
    std::deque<SecretString> ended_;  // the sessions sign-outs ended in this run, oldest first
};

// Created on first use and deliberately never destroyed: task threads may still use it while the
// process exits.
SessionCookieSlot& session_cookie_slot() {
    static auto* slot = new SessionCookieSlot();
    return *slot;
}

// Held by every store for its two steps (slot, then credential, or the other way round), so that
// two stores at once cannot leave one cookie in the slot and another in the credential store; by
// a store that first checks the sign-in number, so that the check and the store are one step; and
// by the count of a new sign-in, which so comes before or after such a step, never inside it.
// Never held across a network wait.
std::mutex& store_order() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

// store_session_cookie's two steps, with the store order held.
Status<AuthError> store_in_order(const SecretString& cookie, std::string_view origin, bool remember) {
    if (remember) {
        clear_cookie_cache();
        auto entry = session_cookie_entry();
        if (!entry) return Err(std::move(entry).error());
        auto written = entry->set_password(cookie.view(), origin);
        if (!written) return Err(AuthError::credential_store(written.error().message));
        return ok_unit;
    }
    // A remembered session that cannot be forgotten for good is reported in the log, and the new
    // session is kept all the same: it is never read again in this run either way.
    if (auto forgotten = delete_stored_cookie(); !forgotten) {
        log::error(log::kAuthTarget, "remembered session not forgotten",
                   {log::display("error", forgotten.error().message())});
    }
    session_cookie_slot().replace(cookie, origin);
    return ok_unit;
}

bool superseded(SignInNumber sign_in) { return session_cookie_slot().latest_sign_in() != sign_in; }

// The credential store's cookie, when it holds a readable one.
std::optional<SessionCookie> read_stored_cookie() {
    auto entry = session_cookie_entry();
    if (!entry) return std::nullopt;
    auto stored = entry->read();
    if (!stored) return std::nullopt;
    return SessionCookie{std::move(stored->secret), std::move(stored->origin)};
}

// The session held now, as load_session_cookie reads it: the slot's, else the store's, and
// whether it is a session of this run alone. The store is read at most once.
struct HeldSession {
    std::optional<SessionCookie> cookie;
    bool this_run_only = false;

    // Read under the store order, which the caller holds.
    static HeldSession now() {
        if (auto in_slot = session_cookie_slot().copy_value()) {
            return {std::move(in_slot->held), !in_slot->remembered};
        }
        return {read_stored_cookie(), false};
    }
    // Whether a request to `origin` would carry `sent` now (none: it would carry none). A cookie
    // remembered before origins were kept is not bound here: that would take the store order.
    bool carries(std::string_view origin, const std::optional<SecretString>& sent) const {
        if (!cookie || (cookie->origin && *cookie->origin != origin)) return !sent;
        return sent && cookie->cookie == *sent;
    }
};

}  // namespace

Result<platform::CredentialEntry, AuthError> session_cookie_entry() {
    auto entry = platform::CredentialEntry::create(std::string(kCredentialService), std::string(kCredentialAccount));
    if (!entry) return Err(AuthError::credential_store(entry.error().message));
    return std::move(entry).value();
}

std::optional<SessionCookie> load_session_cookie() {
    if (auto held = session_cookie_slot().copy()) return held;
    return read_stored_cookie();
}

std::optional<SecretString> load_session_cookie_for(std::string_view origin) {
    auto held = load_session_cookie();
    if (!held) return std::nullopt;
    if (!held->origin) {
        // Remembered before origins were kept (only the store holds such a cookie): it belongs to
        // the site that first asks for it. Read again under the store order, so that a store that
        // came in between is not overwritten. If the binding cannot be written, this call still
        // uses the cookie and the next one binds it.
        std::lock_guard order(store_order());
        auto entry = session_cookie_entry();
        if (!entry) return std::nullopt;
        auto again = entry->read();
        if (!again) return std::nullopt;
        if (again->origin) {
            if (*again->origin != origin) return std::nullopt;
            return std::move(again->secret);
        }
        (void)entry->set_password(again->secret.view(), origin);
        return std::move(again->secret);
    }
    if (*held->origin != origin) return std::nullopt;
    return std::move(held->cookie);
}

Status<AuthError> store_session_cookie(const SecretString& cookie, std::string_view origin, bool remember) {
    std::lock_guard order(store_order());
    return store_in_order(cookie, origin, remember);
}

SignInNumber begin_sign_in() {
    std::lock_guard order(store_order());
    return session_cookie_slot().count_sign_in();
}

SignInNumber latest_sign_in() { return session_cookie_slot().latest_sign_in(); }

Result<bool, AuthError> store_sign_in_cookie(SignInNumber sign_in, const SecretString& cookie, std::string_view origin,
                                             bool remember) {
    std::lock_guard order(store_order());
    if (superseded(sign_in)) return false;
    auto stored = store_in_order(cookie, origin, remember);
    if (!stored) return Err(std::move(stored).error());
    return true;
}

Result<ReplyCookie, AuthError> store_code_check_cookie(SignInNumber sign_in, const SecretString& pending,
                                                       const SecretString& cookie, std::string_view origin,
                                                       bool remember) {
    std::lock_guard order(store_order());
    if (session_cookie_slot().ended(pending)) return ReplyCookie::SignedOut;
    if (superseded(sign_in) || !HeldSession::now().carries(origin, pending)) return ReplyCookie::Dropped;
    auto stored = store_in_order(cookie, origin, remember);
    if (!stored) return Err(std::move(stored).error());
    return ReplyCookie::Kept;
}

bool hold_pending_cookie(SignInNumber sign_in, const SecretString& cookie, std::string_view origin) {
    std::lock_guard order(store_order());
    if (superseded(sign_in)) return false;
    session_cookie_slot().replace(cookie, origin);
    return true;
}

ReplyCookie store_rotated_cookie(SignInNumber session, const std::optional<SecretString>& sent,
                                 const SecretString& cookie, std::string_view origin) {
    std::lock_guard order(store_order());
    // Checked first: while the sign-out is out, the session it ends is still held.
    if (sent && session_cookie_slot().ended(*sent)) return ReplyCookie::SignedOut;
    if (superseded(session)) return ReplyCookie::Dropped;
    const HeldSession held = HeldSession::now();
    if (!held.carries(origin, sent)) return ReplyCookie::Dropped;
    // The new cookie goes where the one sent was held. A session of this run alone stays in
    // memory, and the store is left alone: while a sign-in waits for its second factor, an older
    // remembered session is still there.
    if (held.this_run_only) {
        session_cookie_slot().replace(cookie, origin);
        return ReplyCookie::Kept;
    }
    const bool remember = held.cookie.has_value();
    auto stored = store_in_order(cookie, origin, remember);
    // A remembered session whose new cookie cannot be written would otherwise be lost (the store
    // empties the slot first): keep it for this run at least, still as a remembered one, so that
    // its next cookie goes to the store again.
    if (!stored && remember) session_cookie_slot().replace(cookie, origin, true);
    return ReplyCookie::Kept;
}

std::optional<EndedSession> begin_sign_out(std::optional<std::string_view> site) {
    std::lock_guard order(store_order());
    HeldSession held = HeldSession::now();
    if (!held.cookie) return std::nullopt;
    session_cookie_slot().mark_ended(held.cookie->cookie);
    const bool of_site = site && (!held.cookie->origin || *held.cookie->origin == *site);
    return EndedSession{std::move(held.cookie->cookie), of_site};
}

Status<AuthError> forget_session_cookie(const std::optional<SecretString>& sent) {
    std::lock_guard order(store_order());
    if (!sent) {
        if (!load_session_cookie()) return delete_stored_cookie();
        return ok_unit;
    }
    if (session_cookie_slot().holds(*sent)) {
        auto forgotten = delete_stored_cookie();
        clear_cookie_cache();
        return forgotten;
    }
    auto entry = session_cookie_entry();
    if (!entry) return ok_unit;
    auto stored = entry->read();
    // A store that cannot be read now (locked, not answering) may still hold the session sent:
    // it goes too, rather than being signed in with later.
    if (stored ? stored->secret == *sent : stored.error().message != platform::kCredentialNotFound) {
        return delete_stored_cookie();
    }
    return ok_unit;
}

Status<AuthError> delete_stored_cookie() {
    auto entry = session_cookie_entry();
    if (!entry) return ok_unit;
    auto deleted = entry->delete_credential();
    if (deleted || deleted.error().message == platform::kCredentialNotFound) return ok_unit;
    // Refused but kept for later: the credential is never read again before it is deleted.
    if (deleted.error().delete_noted) return ok_unit;
    return Err(
        AuthError::credential_store("the remembered session could not be forgotten: " + deleted.error().message));
}

void clear_cookie_cache() { session_cookie_slot().clear(); }

bool stored_cookie_readable() {
    auto entry = session_cookie_entry();
    if (!entry) return false;
    return entry->read().ok();
}

}  // namespace brisvale::auth
