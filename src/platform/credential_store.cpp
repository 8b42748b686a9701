#include "platform/credential_store.h"

#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "lib/build_info.h"

namespace brisvale::platform {
namespace {

// Items are matched by this schema name and the two attributes, like a generic credential is
// matched by its type and target name.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = {
        "com.brisvale.launcher.GenericCredential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

constexpr std::string_view kNotFound = "No matching entry found in secure storage";
// Stands in for the credential's comment: shown by keyring managers, never read back.
constexpr const char* kItemLabel = "Brisvale launcher web session (written by brisvale-launcher " BRISVALE_VERSION ")";
// Longest service or account name accepted; the platforms' own limits are far above real names.
constexpr std::size_t kMaxNameLength = 512;

CredentialStoreError no_access(std::string_view detail) {
    return CredentialStoreError{fmt::format("Couldn't access platform secure storage: {}", detail)};
}

CredentialStoreError too_long(std::string_view attribute, std::size_t limit) {
    return CredentialStoreError{fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit)};
}

// Sorts a libsecret failure into the store's messages: the store could not be reached at all
// (no bus, no Secret Service on it, a locked keyring), an item is missing, or anything else.
CredentialStoreError from_gerror(GError* error) {
    std::string detail = error->message ? error->message : "unknown error";
    CredentialStoreError out;
    if (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR || error->domain == G_SPAWN_ERROR) {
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

Result<SecretString, CredentialStoreError> CredentialEntry::get_password() const {
    if (auto missing = session_bus_missing()) return Err(std::move(*missing));
    GError* error = nullptr;
    // The non-pageable variant keeps the secret out of swap; secret_password_free zeroes it.
    gchar* secret = secret_password_lookup_nonpageable_sync(credential_schema(), nullptr, &error, "service",
                                                            service_.c_str(), "account", account_.c_str(), nullptr);
    if (error) {
        if (secret) secret_password_free(secret);
        return Err(from_gerror(error));
    }
    // libsecret answers nothing both for a missing item and for one whose secret is not UTF-8 text.
    if (!secret) return Err(CredentialStoreError{std::string(kNotFound)});
    // A secret that is not text (written by something else) is no cookie of ours.
    if (!g_utf8_validate(secret, -1, nullptr)) {
        secret_password_free(secret);
        return Err(CredentialStoreError{std::string(kNotFound)});
    }
    SecretString out{std::string_view(secret)};
    secret_password_free(secret);
    return out;
}

Status<CredentialStoreError> CredentialEntry::set_password(std::string_view secret) const {
    if (utf16_length(secret) > kMaxSecretUtf16Units) {
        return Err(too_long("password encoded as UTF-16", kMaxSecretUtf16Units * 2));
    }
    if (auto missing = session_bus_missing()) return Err(std::move(*missing));
    SecretString terminated(secret);  // libsecret wants a terminated text
    GError* error = nullptr;
    gboolean stored =
        secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, kItemLabel, terminated.c_str(),
                                   nullptr, &error, "service", service_.c_str(), "account", account_.c_str(), nullptr);
    if (error) return Err(from_gerror(error));
    if (!stored) return Err(CredentialStoreError{"Platform secure storage failure: the item was not stored"});
    return ok_unit;
}

Status<CredentialStoreError> CredentialEntry::delete_credential() const {
    if (auto missing = session_bus_missing()) return Err(std::move(*missing));
    GError* error = nullptr;
    gboolean removed = secret_password_clear_sync(credential_schema(), nullptr, &error, "service", service_.c_str(),
                                                  "account", account_.c_str(), nullptr);
    if (error) return Err(from_gerror(error));
    if (!removed) return Err(CredentialStoreError{std::string(kNotFound)});
    return ok_unit;
}

}  // namespace brisvale::platform
