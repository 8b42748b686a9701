// A remembered sign-in while the keyring is locked, on a running bus where an unlock prompt could
// open (the prompter has a display) and nobody answers it: the store answers at once with its own
// text and never asks to unlock. The keyring stays locked afterwards, so ctest runs these tests in
// a keyring session of their own (auth_keyring_locked).
#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "auth_test_support.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"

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

}  // namespace
}  // namespace brisvale::auth
