// A hung keyring: a service holds the Secret Service's bus name and never answers a call. The
// first credential-store call gives up on it after its own short deadline, and the rest of the
// run never asks it again: sessions live in memory. The mark lasts for the process, so ctest runs
// these tests in a bus session of their own with no keyring on it (auth_keyring_unanswered).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "auth_test_support.h"
#include "commands/auth/session_commands.h"

namespace brisvale::auth {
namespace {

using namespace std::chrono_literals;
using testing::loaded_cookie;
using testing::site;

const std::string kUnanswered =
    "Couldn't access platform secure storage: the keyring did not answer within 5 seconds; it is not asked again "
    "until the launcher restarts";

// Takes "org.freedesktop.secrets" on the session bus on a connection of its own and swallows every
// call made to it, as a keyring daemon that hangs does; counts them.
class SilentSecretService {
public:
    SilentSecretService() {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address) {
            connection_ = g_dbus_connection_new_for_address_sync(address,
                                                                 static_cast<GDBusConnectionFlags>(
                                                                     G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                                 nullptr, nullptr, &error);
            g_free(address);
        }
        if (!connection_) {
            g_clear_error(&error);
            return;
        }
        g_dbus_connection_add_filter(connection_, &swallow, this, nullptr);
        GVariant* reply =
            g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "RequestName",
                                        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* DO_NOT_QUEUE */),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply) {
            guint32 answer = 0;
            g_variant_get(reply, "(u)", &answer);
            owns_name_ = answer == 1;  // PRIMARY_OWNER
            g_variant_unref(reply);
        }
        g_clear_error(&error);
    }
    ~SilentSecretService() {
        if (connection_) g_object_unref(connection_);
    }

    bool owns_name() const { return owns_name_; }
    int calls() const { return calls_.load(); }

private:
    static GDBusMessage* swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self) {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
        ++static_cast<SilentSecretService*>(self)->calls_;
        g_object_unref(message);
        return nullptr;  // dropped: no reply, not even an error
    }

    GDBusConnection* connection_ = nullptr;
    bool owns_name_ = false;
    std::atomic<int> calls_{0};
};

TEST(UnansweredKeyring, TheFirstCallGivesUpInTimeAndNoLaterCallAsksAgain) {
    SilentSecretService service;
    ASSERT_TRUE(service.owns_name());

    // The start-up's first question, run where a hang can be seen: the thread is left behind if
    // it never comes back. The text comes only from the store's own deadline (D-Bus would give up
    // after 25 s per call with another text).
    auto promise = std::make_shared<std::promise<std::string>>();
    auto first = promise->get_future();
    std::thread([promise] {
        auto read = session_cookie_entry()->read();
        promise->set_value(read ? std::string("read a cookie") : read.error().message);
    }).detach();
    ASSERT_EQ(first.wait_for(60s), std::future_status::ready) << "the credential store waits on the keyring";
    ASSERT_EQ(first.get(), kUnanswered);
    const int asked = service.calls();
    EXPECT_GT(asked, 0);

    // From now on nothing asks the keyring: start-up, sign-ins, web requests and sign-out answer
    // at once, and sessions live in memory.
    EXPECT_FALSE(has_session_token());
    auto remembered = store_session_cookie(SecretString("sid=remembered"), testing::site_origin(), true);
    ASSERT_FALSE(remembered.ok());
    EXPECT_EQ(remembered.error().message(), "credential store error: " + kUnanswered);
    ASSERT_TRUE(store_session_cookie(SecretString("sid=in-memory"), testing::site_origin(), false).ok());
    EXPECT_EQ(loaded_cookie(), "sid=in-memory");
    EXPECT_TRUE(logout(site().origin()).ok());
    auto status = fetch_cms({site().origin(), "GET", "/launcher_api/server-status", std::nullopt});
    EXPECT_TRUE(status.ok()) << status.error().message();
    EXPECT_EQ(service.calls(), asked) << "the keyring was asked again";
}

}  // namespace
}  // namespace brisvale::auth
