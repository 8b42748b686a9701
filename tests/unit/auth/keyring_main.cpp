// The keyring suite writes and deletes the launcher's real credential: it runs only inside the
// private session of tests/support/with-keyring.sh, never against a user's own keyring.
//
// The same binary also serves as "another run of the launcher" for the tests that need one:
// with BRISVALE_KEYRING_CHILD=write|read it stores or checks BRISVALE_KEYRING_COOKIE and exits;
// with BRISVALE_KEYRING_CHILD=none it checks that no session is held at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "auth_test_support.h"

namespace {

int run_child(const std::string& action) {
    using namespace brisvale::auth;
    if (action == "none") return load_session_cookie() ? 1 : 0;
    const char* expected = std::getenv("BRISVALE_KEYRING_COOKIE");
    if (!expected) return 2;
    if (action == "write")
        return store_session_cookie(SecretString(expected), "https://site.example:443", true).ok() ? 0 : 1;
    if (action == "read") {
        auto cookie = load_session_cookie();
        return (cookie && cookie->cookie == std::string_view(expected)) ? 0 : 1;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* private_keyring = std::getenv("BRISVALE_PRIVATE_KEYRING");
    if (!private_keyring || std::string(private_keyring) != "1") {
        std::fprintf(stderr, "test_auth_keyring must run inside tests/support/with-keyring.sh\n");
        return 1;
    }
    brisvale::auth::testing::drop_proxy_variables();
    if (const char* child = std::getenv("BRISVALE_KEYRING_CHILD")) return run_child(child);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
