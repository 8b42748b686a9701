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
    std::optional<SecretString> copy() {
        std::lock_guard lock(mutex_);
        if (broken_) return std::nullopt;
        try {
            return value_;
        } catch (...) {
            broken_ = true;
            return std::nullopt;
        }
    }
    void replace(const SecretString& cookie) {
        std::lock_guard lock(mutex_);
        if (broken_) return;
        try {
            value_ = cookie;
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
    std::optional<SecretString> value_;
};

// Created on first use and deliberately never destroyed: task threads may still use it while the
// process exits.
SessionCookieSlot& session_cookie_slot() {
    static auto* slot = new SessionCookieSlot();
    return *slot;
}

}  // namespace

Result<platform::CredentialEntry, AuthError> session_cookie_entry() {
    auto entry = platform::CredentialEntry::create(std::string(kCredentialService), std::string(kCredentialAccount));
    if (!entry) return Err(AuthError::credential_store(entry.error().message));
    return std::move(entry).value();
}

std::optional<SecretString> load_session_cookie() {
    if (auto cookie = session_cookie_slot().copy()) return cookie;
    auto entry = session_cookie_entry();
    if (!entry) return std::nullopt;
    auto secret = entry->get_password();
    if (!secret) return std::nullopt;
    return std::move(secret).value();
}

Status<AuthError> store_session_cookie(const SecretString& cookie, bool remember) {
    if (remember) {
        clear_cookie_cache();
        auto entry = session_cookie_entry();
        if (!entry) return Err(std::move(entry).error());
        auto written = entry->set_password(cookie.view());
        if (!written) return Err(AuthError::credential_store(written.error().message));
        return ok_unit;
    }
    delete_stored_cookie();
    session_cookie_slot().replace(cookie);
    return ok_unit;
}

void delete_stored_cookie() {
    auto entry = session_cookie_entry();
    if (!entry) return;
    (void)entry->delete_credential();
}

void clear_cookie_cache() { session_cookie_slot().clear(); }

void replace_slot_cookie(const SecretString& cookie) { session_cookie_slot().replace(cookie); }

bool stored_cookie_readable() {
    auto entry = session_cookie_entry();
    if (!entry) return false;
    return entry->get_password().ok();
}

}  // namespace brisvale::auth
