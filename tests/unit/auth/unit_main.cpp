// The unit suite never touches a real credential store: without a session bus every store call
// fails as "no credential store", which is also the case these tests describe.
#include <gtest/gtest.h>

#include <cstdlib>

#include "auth_test_support.h"

int main(int argc, char** argv) {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        unsetenv(name);
    }
    brisvale::auth::testing::drop_proxy_variables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
