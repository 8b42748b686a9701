// Without any Secret Service (no session bus) the cookie store works from memory alone and a
// remembered store reports the store as out of reach.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "auth_test_support.h"
#include "commands/auth/session_commands.h"
#include "platform/credential_store.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brisvale::auth {
namespace {

using testing::loaded_cookie;

// The site every cookie of these tests belongs to (no request is sent).
const std::string kOrigin = "https://site.example:443";

using NoCredentialStore = testing::SessionTest;

TEST_F(NoCredentialStore, RememberingFailsWithTheNoAccessTextAndEmptiesTheSlot) {
    ASSERT_TRUE(store_session_cookie(SecretString("memory=1"), kOrigin, false).ok());
    auto stored = store_session_cookie(SecretString("sid=1"), kOrigin, true);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().message().rfind("credential store error: Couldn't access platform secure storage: ", 0),
              0u)
        << stored.error().message();
    EXPECT_EQ(loaded_cookie(), "<none>");
}

TEST_F(NoCredentialStore, MemoryOnlySessionsWork) {
    EXPECT_EQ(loaded_cookie(), "<none>");
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), kOrigin, false).ok());
    EXPECT_EQ(loaded_cookie(), "sid=1");
    clear_cookie_cache();
    EXPECT_EQ(loaded_cookie(), "<none>");
    EXPECT_TRUE(delete_stored_cookie().ok());  // nowhere to delete it now: kept for later, silently
    EXPECT_FALSE(stored_cookie_readable());
}

// A delete that cannot be done now waits in a note in the launcher's data folder. When not even
// the note can be written (a file where the folder should be), the sign-out says so.
TEST_F(NoCredentialStore, ASignOutThatCannotKeepItsDeleteForLaterSaysSo) {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "brisvale-launcher";
    std::filesystem::remove_all(folder);
    { std::ofstream{folder}; }
    // Set by another site: the sign-out sends nothing, and forgets it all the same.
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), kOrigin, false).ok());
    auto out = logout(testing::site_origin());
    std::filesystem::remove(folder);
    ASSERT_FALSE(out.ok());
    const std::string text = out.error().message();
    EXPECT_EQ(text.rfind("credential store error: the remembered session could not be forgotten: Couldn't access "
                         "platform secure storage: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("; the delete could not be noted for a later run: couldn't create "), std::string::npos)
        << text;
    EXPECT_EQ(loaded_cookie(), "<none>") << "the memory slot is emptied regardless";
}

TEST(CredentialEntry, ReportsAnUnreachableStoreOnEveryCall) {
    auto entry = platform::CredentialEntry::create("com.brisvale.launcher", "session-cookie");
    ASSERT_TRUE(entry.ok());
    const std::string prefix = "Couldn't access platform secure storage: ";
    EXPECT_EQ(entry->get_password().error().message.rfind(prefix, 0), 0u);
    EXPECT_EQ(entry->set_password("x").error().message.rfind(prefix, 0), 0u);
    EXPECT_EQ(entry->delete_credential().error().message.rfind(prefix, 0), 0u);
}

// With a display but no bus address, GLib would start a bus through dbus-launch, and the Secret
// Service on that new bus could wait forever on an unlock prompt. A stand-in dbus-launch on PATH
// records whether anyone ran it; the store must answer "no access" without running it.
TEST(CredentialEntry, WithADisplayButNoSessionBusAnswersAtOnceWithoutStartingABus) {
    TempDir dir;
    const auto marker = dir.path() / "dbus-launch-was-run";
    const auto fake = dir.write("bin/dbus-launch", "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n");
    ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
    dir.write("runtime/placeholder", "");  // a runtime folder without a bus socket

    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv display("DISPLAY", ":97");
    ScopedEnv runtime("XDG_RUNTIME_DIR", (dir.path() / "runtime").string());
    const char* path = std::getenv("PATH");
    ScopedEnv bin_first("PATH", (dir.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));

    auto entry = platform::CredentialEntry::create("com.brisvale.launcher", "session-cookie");
    ASSERT_TRUE(entry.ok());
    const std::string expected =
        "Couldn't access platform secure storage: no D-Bus session bus is running (DBUS_SESSION_BUS_ADDRESS is not "
        "set)";
    EXPECT_EQ(entry->get_password().error().message, expected);
    EXPECT_EQ(entry->set_password("sid=1").error().message, expected);
    EXPECT_EQ(entry->delete_credential().error().message, expected);
    auto stored = store_session_cookie(SecretString("sid=1"), kOrigin, true);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().message(), "credential store error: " + expected);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a session bus was autolaunched";
}

TEST(CredentialEntry, RefusesASecretOverTheLimitBeforeTouchingTheStore) {
    auto entry = platform::CredentialEntry::create("com.brisvale.launcher", "session-cookie");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->set_password(std::string(1281, 'a')).error().message,
              "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    // Characters beyond U+FFFF take two UTF-16 units: 640 of them fill the limit, 641 pass it.
    std::string emoji = "\xF0\x9F\x98\x80";
    std::string at_limit, over_limit;
    for (int i = 0; i < 640; ++i) at_limit += emoji;
    over_limit = at_limit + "a";
    EXPECT_EQ(platform::utf16_length(at_limit), 1280u);
    EXPECT_NE(entry->set_password(over_limit).error().message.find("longer than platform limit"), std::string::npos);
}

TEST(CredentialEntry, RefusesNamesTheStoreCannotHold) {
    EXPECT_FALSE(platform::CredentialEntry::create("", "a").ok());
    EXPECT_FALSE(platform::CredentialEntry::create("a", std::string(600, 'x')).ok());
    EXPECT_FALSE(platform::CredentialEntry::create("a", "\xFF").ok());
}

TEST(SecretString, HoldsTextAndZeroesWhatItTakes) {
    // Longer than the short-string buffer, so that the text lives in a heap block of its own,
    // which `typed` keeps (clearing a string keeps its block): its bytes must now be zeros.
    std::string typed = "hunter2-correct-horse-battery-staple-0123456789";
    const std::string original = typed;
    const char* old_bytes = typed.data();
    auto secret = platform::SecretString::take(typed);
    EXPECT_EQ(secret.view(), original);
    EXPECT_TRUE(typed.empty());
    ASSERT_EQ(typed.data(), old_bytes) << "the string kept its block";
    EXPECT_EQ(std::string(old_bytes, original.size()), std::string(original.size(), '\0'));
    secret.append(std::string(100, 'x'));  // grows through a reallocation
    EXPECT_EQ(secret.size(), original.size() + 100);
    EXPECT_EQ(std::string(secret.c_str()).size(), original.size() + 100);
}

}  // namespace
}  // namespace brisvale::auth
