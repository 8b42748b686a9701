#pragma once
// The desktop's credential store: one generic credential (a secret text) found by its service and
// account names. On Linux it is an item of the Secret Service (gnome-keyring, KWallet, ...) reached
// through libsecret; the item has the attributes "service" and "account".
//
// Every call blocks while it talks to the store over D-Bus: call it from a task thread, never from
// the GTK thread. When no store can be reached (no session bus, no Secret Service on it, a locked
// keyring) calls fail with "Couldn't access platform secure storage: {}". A session bus is only used
// when it already runs (DBUS_SESSION_BUS_ADDRESS, or the bus socket in XDG_RUNTIME_DIR): none is ever
// started on the fly, so a store call made without one fails at once instead of waiting on a prompt.
// A call waits at most 5 s for the keyring. One that gets no answer in that time fails with
// "Couldn't access platform secure storage: the keyring did not answer within 5 seconds; it is not
// asked again until the launcher restarts", and so does every later call of the run, at once.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace brisvale::platform {

// Overwrites memory with zeros before handing it back, so that secrets do not linger in freed heap.
void wipe_memory(void* data, std::size_t size) noexcept;

template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        wipe_memory(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// A text that holds a secret (a password, a session cookie, a one-time code). Its bytes live only
// in heap blocks that are zeroed when released (also when the text grows), so no copy stays behind.
// Deliberately has no conversion to std::string and no stream output.
class SecretString {
public:
    SecretString() { bytes_.push_back('\0'); }
    explicit SecretString(std::string_view text) {
        bytes_.reserve(text.size() + 1);
        bytes_.assign(text.begin(), text.end());
        bytes_.push_back('\0');
    }
    // Takes the text and zeroes the caller's buffer.
    static SecretString take(std::string& text) {
        SecretString s(text);
        wipe_memory(text.data(), text.size());
        text.clear();
        return s;
    }

    std::string_view view() const { return std::string_view(bytes_.data(), bytes_.size() - 1); }
    const char* c_str() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size() - 1; }
    bool empty() const { return size() == 0; }

    void append(std::string_view text) {
        bytes_.pop_back();
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back('\0');
    }
    void push_back(char c) {
        bytes_.back() = c;
        bytes_.push_back('\0');
    }
    void reserve(std::size_t n) { bytes_.reserve(n + 1); }

    bool operator==(const SecretString& other) const { return view() == other.view(); }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

// The credential store's own message for a failure, e.g. "No matching entry found in secure storage".
struct CredentialStoreError {
    std::string message;
    // Set by delete_credential when the store refused the delete and it was noted for later (see
    // there): the credential will still never be read.
    bool delete_noted = false;
    bool operator==(const CredentialStoreError&) const = default;
};

// The message of a credential that is not stored.
inline constexpr std::string_view kCredentialNotFound = "No matching entry found in secure storage";

// The largest secret the store takes, counted in UTF-16 code units (2,560 bytes), kept the same on
// every platform so that a cookie that can be remembered on one can be remembered on all.
inline constexpr std::size_t kMaxSecretUtf16Units = 1280;

// Number of UTF-16 code units of a UTF-8 text (characters beyond U+FFFF count twice).
std::size_t utf16_length(std::string_view utf8);

// A stored secret and the origin kept beside it (a visible attribute, not secret); none for a
// credential written without one.
struct StoredSecret {
    SecretString secret;
    std::optional<std::string> origin;
};

// A handle on one generic credential. Building it touches no store.
class CredentialEntry {
public:
    // Fails only for names that the store cannot hold (empty, not UTF-8, or too long).
    static Result<CredentialEntry, CredentialStoreError> create(std::string service, std::string account);

    // The stored secret and its origin. A missing credential fails with "No matching entry found
    // in secure storage"; a stored secret that is not a UTF-8 text also reads as missing. Nothing
    // is ever unlocked: a credential in a locked keyring fails with "Couldn't access platform
    // secure storage: the keyring is locked" at once, where an unlock would wait on a prompt.
    // While a refused delete waits (see delete_credential), it is done first, and the credential
    // reads as missing, or fails as the delete does.
    Result<StoredSecret, CredentialStoreError> read() const;
    // read()'s secret alone.
    Result<SecretString, CredentialStoreError> get_password() const;
    // Creates or replaces the credential, with `origin` beside the secret when given; a credential
    // of the same names kept with another origin (or none) is removed once the new one is written.
    // A secret over kMaxSecretUtf16Units fails with "Attribute 'password encoded as UTF-16' is
    // longer than platform limit of 2560 chars" and nothing is written; a locked default keyring
    // fails at once with "Couldn't access platform secure storage: the default keyring is locked"
    // (it is never unlocked: that would wait on a prompt). A written secret ends a waiting delete.
    Status<CredentialStoreError> set_password(std::string_view secret,
                                              std::optional<std::string_view> origin = std::nullopt) const;
    // Removes the credential; a missing one fails with "No matching entry found in secure storage".
    // A delete the store refuses (a locked keyring, which is never unlocked; one that does not
    // answer; no store reachable) fails with the store's text, never as missing, and is not lost:
    // it waits, in memory for this run and as a note in the launcher's data folder
    // ($XDG_DATA_HOME/brisvale-launcher) for later ones, and is done before the credential is read
    // again, so a credential the launcher was told to forget is never used. The error then has
    // `delete_noted`; without it (the note could not be written) the text ends with "; the delete
    // could not be noted for a later run: {}".
    Status<CredentialStoreError> delete_credential() const;

    const std::string& service() const { return service_; }
    const std::string& account() const { return account_; }

private:
    CredentialEntry(std::string service, std::string account)
        : service_(std::move(service)), account_(std::move(account)) {}
    std::string service_;
    std::string account_;
};

}  // namespace brisvale::platform
