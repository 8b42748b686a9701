// A remembered sign-in while the keyring is locked, on a running bus where an unlock prompt could
// open (the prompter has a display) and nobody answers it: the store answers at once with its own
// text and never asks to unlock. A session the launcher is told to forget while the keyring is
// locked is never used once it is unlocked again. The keyring may stay locked afterwards, so
// ctest runs these tests in a keyring session of their own (auth_keyring_locked).
#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "auth_test_support.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"
#include "keyring_schema.h"

extern char** environ;

namespace brisvale::auth {
namespace {

using namespace std::chrono_literals;
using testing::site;

// An X server for the keyring's prompter, on a display number the server picks itself.
class PrompterDisplay {
public:
    PrompterDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd_text = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number_ += c;
        ::close(fds[0]);
    }
    ~PrompterDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // ":N", or empty when no server started.
    std::string name() const { return number_.empty() ? std::string() : ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// Locks the default collection the way a screen lock or a timeout would.
bool lock_default_keyring() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) return false;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    bool locked = false;
    if (collection) {
        GList one = {collection, nullptr, nullptr};
        locked = secret_service_lock_sync(service, &one, nullptr, nullptr, &error) == 1 &&
                 secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    if (error) g_error_free(error);
    g_object_unref(service);
    return locked;
}

// Unlocks the default collection with the password with-keyring.sh gave it, without a prompt (the
// daemon's own interface for what a desktop login does).
bool unlock_default_keyring() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    auto call = [&](const char* interface, const char* method, GVariant* args, const char* reply) {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", interface,
                                           method, args, G_VARIANT_TYPE(reply), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                           &error);
    };
    bool unlocked = false;
    GVariant* alias = call("org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    GVariant* session = alias ? call("org.freedesktop.Secret.Service", "OpenSession",
                                     g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)")
                              : nullptr;
    if (session) {
        const char* collection = nullptr;
        g_variant_get(alias, "(&o)", &collection);
        GVariant* output = nullptr;
        const char* session_path = nullptr;
        g_variant_get(session, "(v&o)", &output, &session_path);
        g_variant_unref(output);
        const std::string password = "brisvale-test-keyring";
        GVariant* secret =
            g_variant_new("(o@ay@ays)", session_path, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
                          "text/plain");
        GVariant* done = call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                              g_variant_new("(o@(oayays))", collection, secret), "()");
        unlocked = done != nullptr;
        if (done) g_variant_unref(done);
        g_variant_unref(session);
    }
    if (alias) g_variant_unref(alias);
    g_clear_error(&error);
    g_object_unref(bus);
    return unlocked;
}

// Whether the keyring itself still holds the session cookie, asked without the launcher's rules.
bool keyring_holds_session_cookie() {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema_without_origin(), nullptr, &error, "service",
                                               "com.brisvale.launcher", "account", "session-cookie", nullptr);
    g_clear_error(&error);
    const bool holds = found != nullptr;
    secret_password_free(found);
    return holds;
}

struct Outcome {
    std::string sign_in;  // the sign-in's error text, or "ok"
    bool has_token = true;
};

TEST(LockedKeyring, ARememberedSignInFailsAtOnceWithTheStoresText) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=before-the-lock"), testing::site_origin(), true).ok());

    PrompterDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // Prompters are started by the bus: give them the display, so that a prompt would really open.
    ASSERT_EQ(std::system(("dbus-update-activation-environment DISPLAY=" + display.name()).c_str()), 0);
    ASSERT_TRUE(lock_default_keyring());

    // Run where a hang can be seen: the thread is left behind if it never comes back.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    std::thread([promise] {
        Outcome out;
        auto got = login(LoginArgs{site().origin(), "aria", SecretString("correct horse battery"), true});
        out.sign_in = got.ok() ? std::string("ok") : got.error().message();
        out.has_token = has_session_token();
        promise->set_value(out);
    }).detach();
    // Generous: the answer takes milliseconds; a prompt nobody answers never ends.
    ASSERT_EQ(future.wait_for(60s), std::future_status::ready) << "the credential store waits on an unlock prompt";
    const Outcome out = future.get();
    EXPECT_EQ(out.sign_in,
              "credential store error: Couldn't access platform secure storage: the default keyring is locked");
    EXPECT_FALSE(out.has_token) << "a locked credential reads as no session";
}

struct ForgetWhileLocked {
    std::string name;
    std::function<std::string()> forget;  // told to forget while the keyring is locked; what it answers
    std::string answer;
};

// The keyring refuses the delete, which is never taken as "nothing stored"; it waits in the
// launcher's data, so the next start (another process) deletes the session instead of using it.
TEST(LockedKeyring, ASessionForgottenWhileLockedIsNeverUsedOnceUnlocked) {
    const ForgetWhileLocked cases[] = {
        {"delete",
         [] {
             auto deleted = session_cookie_entry()->delete_credential();
             return deleted ? std::string("deleted") : deleted.error().message;
         },
         "Couldn't access platform secure storage: the keyring is locked"},
        {"sign-out",
         [] {
             auto out = logout(site().origin());
             return out ? std::string("ok") : out.error().message();
         },
         "ok"},
        {"sign-in-without-remembering",
         [] {
             auto in = login(LoginArgs{site().origin(), "aria", SecretString("correct horse battery"), false});
             return in ? std::string("ok") : in.error().message();
         },
         "ok"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(unlock_default_keyring()) << c.name;
        clear_cookie_cache();
        ASSERT_TRUE(store_session_cookie(SecretString("sid=remembered"), testing::site_origin(), true).ok()) << c.name;
        ASSERT_TRUE(lock_default_keyring()) << c.name;

        EXPECT_EQ(c.forget(), c.answer) << c.name;

        ASSERT_TRUE(unlock_default_keyring()) << c.name;
        EXPECT_EQ(testing::run_as_another_process("none", ""), 0)
            << c.name << ": the next start signed in with the session it was told to forget";
        EXPECT_FALSE(keyring_holds_session_cookie()) << c.name;
        clear_cookie_cache();
    }
}

}  // namespace
}  // namespace brisvale::auth
