// The unit suite never touches a real credential store: without a session bus every store call
// fails as "no credential store", which is also the case these tests describe. A delete the store
// cannot do is noted in the launcher's data folder: a temporary one, never the user's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "auth_test_support.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        unsetenv(name);
    }
    brisvale::TempDir data_home;
    setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
    brisvale::auth::testing::drop_proxy_variables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
