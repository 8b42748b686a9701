#include "commands/auth/session_cookie_store.h"

#include <mutex>

namespace brisvale::auth {
namespace {

// One optional cookie under one lock. The lock is held only to copy, replace or empty the value,
// never across a store call or a network wait. If a holder fails while holding it (a copy that
// cannot allocate), the slot is marked broken for the rest of the run: reads then see nothing and
// writes change nothing, so a half-written value is never handed out.
class SessionCookieSlot {
public:
    std::optional<SessionCookie> copy() {
        std::lock_guard lock(mutex_);
        if (broken_) return std::nullopt;
        try {
            return value_;
        } catch (...) {
            broken_ = true;
            return std::nullopt;
        }
    }
    void replace(const SecretString& cookie, std::string_view origin) {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        try {
            value_ = SessionCookie{cookie, std::string(origin)};
        } catch (...) {
            broken_ = true;
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        if (!broken_) value_.reset();
    }

private:
    std::mutex mutex_;
    bool broken_ = false;
    std::optional<SessionCookie> value_;
};

// Created on first use and deliberately never destroyed: task threads may still use it while the
// process exits.
SessionCookieSlot& session_cookie_slot() {
    static auto* slot = new SessionCookieSlot();
    return *slot;
}

// Held by every store for its two steps (slot, then credential, or the other way round), so that
// two stores at once cannot leave one cookie in the slot and another in the credential store.
// Never held across a network wait; nothing but a store takes it.
std::mutex& store_order() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

}  // namespace

Result<platform::CredentialEntry, AuthError> session_cookie_entry() {
    auto entry = platform::CredentialEntry::create(std::string(kCredentialService), std::string(kCredentialAccount));
    if (!entry) return Err(AuthError::credential_store(entry.error().message));
    return std::move(entry).value();
}

std::optional<SessionCookie> load_session_cookie() {
    if (auto held = session_cookie_slot().copy()) return held;
    auto entry = session_cookie_entry();
    if (!entry) return std::nullopt;
    auto stored = entry->read();
    if (!stored) return std::nullopt;
    return SessionCookie{std::move(stored->secret), std::move(stored->origin)};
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
    if (remember) {
        clear_cookie_cache();
        auto entry = session_cookie_entry();
        if (!entry) return Err(std::move(entry).error());
        auto written = entry->set_password(cookie.view(), origin);
        if (!written) return Err(AuthError::credential_store(written.error().message));
        return ok_unit;
    }
    delete_stored_cookie();
    session_cookie_slot().replace(cookie, origin);
    return ok_unit;
}

void delete_stored_cookie() {
    auto entry = session_cookie_entry();
    if (!entry) return;
    (void)entry->delete_credential();
}

void clear_cookie_cache() { session_cookie_slot().clear(); }

void replace_slot_cookie(const SecretString& cookie, std::string_view origin) {
    session_cookie_slot().replace(cookie, origin);
}

bool stored_cookie_readable() {
    auto entry = session_cookie_entry();
    if (!entry) return false;
    return entry->read().ok();
}

}  // namespace brisvale::auth
