#include "platform/credential_store.h"

#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "lib/build_info.h"
#include "platform/keyring_deadline.h"
#include "platform/pending_credential_delete.h"

namespace brisvale::platform {
namespace {

// Items are matched by this schema name and the two attributes, like a generic credential is
// matched by its type and target name.
const SecretSchema* credential_schema() {
    // The reserved members are left zero.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.brisvale.launcher.GenericCredential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The origin a secret belongs to; credentials written before it was kept lack it.
        s.attributes[2] = {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

constexpr std::string_view kNotFound = kCredentialNotFound;
// How long one operation (all its calls together) waits for the keyring. A few seconds: a keyring
// that answers at all does so in milliseconds, and a hung one would hold every sign-in, the
// start-up and each web request of a signed-out player for D-Bus's own 25 s per call.
constexpr std::chrono::seconds kKeyringAnswerTime{5};
// Stands in for the credential's comment: shown by keyring managers, never read back.
constexpr const char* kItemLabel = "Brisvale launcher web session (written by brisvale-launcher " BRISVALE_VERSION ")";
// Longest service or account name accepted; the platforms' own limits are far above real names.
constexpr std::size_t kMaxNameLength = 512;

CredentialStoreError no_access(std::string_view detail) {
    return CredentialStoreError{fmt::format("Couldn't access platform secure storage: {}", detail)};
}

CredentialStoreError too_long(std::string_view attribute, std::size_t limit) {
    return CredentialStoreError{
        fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit)};
}

// A keyring that did not answer in time is taken as out of reach for the rest of the run: every
// later call fails at once with this text instead of waiting for it again (sessions then live in
// memory, as without a session bus).
std::atomic<bool> keyring_unanswered{false};

CredentialStoreError unanswered() {
    return no_access(
        fmt::format("the keyring did not answer within {} seconds; it is not asked again until the "
                    "launcher restarts",
                    kKeyringAnswerTime.count()));
}

bool is_unanswered(const GError* error, const KeyringDeadline& deadline) {
    return deadline.passed() || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT);
}

// Sorts a libsecret failure into the store's messages: the keyring did not answer in time, the
// store could not be reached at all (no bus, no Secret Service on it, a locked keyring), an item
// is missing, or anything else.
CredentialStoreError from_gerror(GError* error, const KeyringDeadline& deadline) {
    std::string detail = error->message ? error->message : "unknown error";
    CredentialStoreError out;
    if (is_unanswered(error, deadline)) {
        keyring_unanswered = true;
        out = unanswered();
    } else if (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR || error->domain == G_SPAWN_ERROR) {
        out = no_access(detail);
    } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        out = no_access(detail);
    } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT) {
        out = CredentialStoreError{std::string(kNotFound)};
    } else {
        out = CredentialStoreError{fmt::format("Platform secure storage failure: {}", detail)};
    }
    g_error_free(error);
    return out;
}

// Without a session bus address GLib would start a bus of its own (dbus-launch --autolaunch, as soon
// as DISPLAY is set); the Secret Service activated on that fresh bus then waits on an unlock prompt
// that nobody sees, and the call never returns. So the store is reached only on a bus that already
// runs: the one named by DBUS_SESSION_BUS_ADDRESS, or the per-user bus socket in XDG_RUNTIME_DIR.
std::optional<CredentialStoreError> session_bus_missing() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return std::nullopt;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir && *runtime_dir) {
        std::string socket_path = std::string(runtime_dir) + "/bus";
        struct stat info {};
        if (::stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return std::nullopt;
    }
    return no_access("no D-Bus session bus is running (DBUS_SESSION_BUS_ADDRESS is not set)");
}

// Why no call can be made now: no session bus, or a keyring that did not answer before.
std::optional<CredentialStoreError> store_out_of_reach() {
    if (auto missing = session_bus_missing()) return missing;
    if (keyring_unanswered) return unanswered();
    return std::nullopt;
}

// Held by every operation across its calls to the keyring, so that they go one at a time: a
// keyring that stops answering holds up only the first (those behind it then find it marked), and
// a waiting delete never removes a credential stored after it was noted.
std::mutex& keyring_calls() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The items of a credential, found without unlocking anything: an unlock would show a prompt and
// wait for an answer that may never come. Locked items are listed, without their secrets.
Result<ItemList, CredentialStoreError> find_items(const std::string& service, const std::string& account,
                                                  bool load_secrets, const KeyringDeadline& deadline) {
    GError* error = nullptr;
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    ItemList items(secret_password_search_sync(credential_schema(), flags, deadline.cancellable(), &error, "service",
                                               service.c_str(), "account", account.c_str(), nullptr));
    if (error) return Err(from_gerror(error, deadline));
    return items;
}

// Deletes every item of a credential. A locked item is never unlocked (that would wait on a
// prompt): the delete then fails with the locked keyring's text, never as "nothing stored".
Status<CredentialStoreError> delete_items(const std::string& service, const std::string& account,
                                          const KeyringDeadline& deadline) {
    auto items = find_items(service, account, /*load_secrets=*/false, deadline);
    if (!items) return Err(std::move(items).error());
    bool found = false;
    bool locked = false;
    for (GList* l = items.value().get(); l; l = l->next) {
        if (!SECRET_IS_ITEM(l->data)) continue;
        auto* item = SECRET_ITEM(l->data);
        found = true;
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, deadline.cancellable(), &error)) {
            if (error) return Err(from_gerror(error, deadline));
            return Err(CredentialStoreError{"Platform secure storage failure: the item was not deleted"});
        }
    }
    if (locked) return Err(no_access("the keyring is locked"));
    if (!found) return Err(CredentialStoreError{std::string(kNotFound)});
    return ok_unit;
}

std::optional<std::string> origin_attribute(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    if (!attributes) return std::nullopt;
    std::optional<std::string> origin;
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "origin"))) origin = value;
    g_hash_table_unref(attributes);
    return origin;
}

// Storing into a locked collection would ask to unlock it first (a prompt); refuse instead. No
// default collection at all is left to the store call, as before.
std::optional<CredentialStoreError> default_collection_locked(const KeyringDeadline& deadline) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, deadline.cancellable(), &error);
    if (!service) return error ? from_gerror(error, deadline) : no_access("no Secret Service");
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                         deadline.cancellable(), &error);
    g_object_unref(service);
    if (error) {
        if (collection) g_object_unref(collection);
        return from_gerror(error, deadline);
    }
    if (!collection) return std::nullopt;
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) return no_access("the default keyring is locked");
    return std::nullopt;
}

bool valid_name(const std::string& name) {
    return !name.empty() && g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) &&
           name.find('\0') == std::string::npos;
}

}  // namespace

void wipe_memory(void* data, std::size_t size) noexcept {
    if (data && size) sodium_memzero(data, size);
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
    }
    return units;
}

Result<CredentialEntry, CredentialStoreError> CredentialEntry::create(std::string service, std::string account) {
    if (service.size() > kMaxNameLength) return Err(too_long("service", kMaxNameLength));
    if (account.size() > kMaxNameLength) return Err(too_long("account", kMaxNameLength));
    if (!valid_name(service) || !valid_name(account)) {
        return Err(CredentialStoreError{"Platform secure storage failure: invalid credential name"});
    }
    return CredentialEntry(std::move(service), std::move(account));
}

Result<StoredSecret, CredentialStoreError> CredentialEntry::read() const {
    std::lock_guard order(keyring_calls());
    if (auto refused = store_out_of_reach()) return Err(std::move(*refused));
    const KeyringDeadline deadline(kKeyringAnswerTime);
    // A credential the launcher was told to forget is deleted before it is ever read again; until
    // that can be done it reads as nothing.
    const PendingCredentialDelete pending(service_, account_);
    if (pending.waiting()) {
        auto deleted = delete_items(service_, account_, deadline);
        if (!deleted && deleted.error().message != kNotFound) return Err(std::move(deleted).error());
        pending.done();
        return Err(CredentialStoreError{std::string(kNotFound)});
    }
    auto items = find_items(service_, account_, /*load_secrets=*/true, deadline);
    if (!items) return Err(std::move(items).error());

    // Normally one item; after an interrupted rewrite the newest readable one counts.
    SecretItem* newest = nullptr;
    bool locked = false;
    for (GList* l = items.value().get(); l; l = l->next) {
        if (!SECRET_IS_ITEM(l->data)) continue;
        auto* item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) newest = item;
    }
    if (!newest) {
        if (locked) return Err(no_access("the keyring is locked"));
        return Err(CredentialStoreError{std::string(kNotFound)});
    }
    // libsecret keeps loaded secrets in memory that is zeroed when released.
    SecretValue* value = secret_item_get_secret(newest);
    if (!value) return Err(CredentialStoreError{std::string(kNotFound)});
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // A secret that is not text (written by something else) is no cookie of ours.
    if (!secret_value_get_text(value) || !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
        secret_value_unref(value);
        return Err(CredentialStoreError{std::string(kNotFound)});
    }
    StoredSecret out{SecretString(std::string_view(bytes, length)), origin_attribute(newest)};
    secret_value_unref(value);
    return out;
}

Result<SecretString, CredentialStoreError> CredentialEntry::get_password() const {
    auto stored = read();
    if (!stored) return Err(std::move(stored).error());
    return std::move(stored.value().secret);
}

Status<CredentialStoreError> CredentialEntry::set_password(std::string_view secret,
                                                           std::optional<std::string_view> origin) const {
    if (utf16_length(secret) > kMaxSecretUtf16Units) {
        return Err(too_long("password encoded as UTF-16", kMaxSecretUtf16Units * 2));
    }
    std::lock_guard order(keyring_calls());
    if (auto refused = store_out_of_reach()) return Err(std::move(*refused));
    const KeyringDeadline deadline(kKeyringAnswerTime);
    if (auto locked = default_collection_locked(deadline)) return Err(std::move(*locked));
    SecretString terminated(secret);  // libsecret wants a terminated text
    const std::string origin_text(origin.value_or(""));
    GError* error = nullptr;
    gboolean stored = origin ? secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, kItemLabel,
                                                          terminated.c_str(), deadline.cancellable(), &error, "service",
                                                          service_.c_str(), "account", account_.c_str(), "origin",
                                                          origin_text.c_str(), nullptr)
                             : secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, kItemLabel,
                                                          terminated.c_str(), deadline.cancellable(), &error, "service",
                                                          service_.c_str(), "account", account_.c_str(), nullptr);
    if (error) return Err(from_gerror(error, deadline));
    if (!stored) return Err(CredentialStoreError{"Platform secure storage failure: the item was not stored"});
    // The new secret replaced the one the launcher was told to forget.
    PendingCredentialDelete(service_, account_).done();

    // The store replaces an item with exactly these attributes; one kept with another origin (or
    // none) is a separate item, removed now that the new one is written.
    if (auto items = find_items(service_, account_, /*load_secrets=*/false, deadline)) {
        for (GList* l = items.value().get(); l; l = l->next) {
            if (!SECRET_IS_ITEM(l->data)) continue;
            auto* item = SECRET_ITEM(l->data);
            if (secret_item_get_locked(item)) continue;
            auto other = origin_attribute(item);
            if (other == (origin ? std::optional<std::string>(origin_text) : std::nullopt)) continue;
            GError* ignored = nullptr;
            secret_item_delete_sync(item, deadline.cancellable(), &ignored);
            if (ignored) (void)from_gerror(ignored, deadline);  // only a keyring gone silent counts
        }
    }
    return ok_unit;
}

Status<CredentialStoreError> CredentialEntry::delete_credential() const {
    std::lock_guard order(keyring_calls());
    const PendingCredentialDelete pending(service_, account_);
    auto deleted = [&]() -> Status<CredentialStoreError> {
        if (auto refused = store_out_of_reach()) return Err(std::move(*refused));
        const KeyringDeadline deadline(kKeyringAnswerTime);
        return delete_items(service_, account_, deadline);
    }();
    if (deleted || deleted.error().message == kNotFound) {
        pending.done();
        return deleted;
    }
    // Refused: the delete waits, and the credential is never read before it is done.
    CredentialStoreError refused = std::move(deleted).error();
    if (auto noted = pending.note()) {
        refused.delete_noted = true;
    } else {
        refused.message += fmt::format("; the delete could not be noted for a later run: {}", noted.error());
    }
    return Err(std::move(refused));
}

}  // namespace brisvale::platform
