// Without any Secret Service (no session bus) the cookie store works from memory alone and a
// remembered store reports the store as out of reach.
#include <gtest/gtest.h>

#include "auth_test_support.h"
#include "platform/credential_store.h"

namespace brisvale::auth {
namespace {

using testing::loaded_cookie;

using NoCredentialStore = testing::SessionTest;

TEST_F(NoCredentialStore, RememberingFailsWithTheNoAccessTextAndEmptiesTheSlot) {
    ASSERT_TRUE(store_session_cookie(SecretString("memory=1"), false).ok());
    auto stored = store_session_cookie(SecretString("sid=1"), true);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().display().rfind("credential store error: Couldn't access platform secure storage: ", 0), 0u)
        << stored.error().display();
    EXPECT_EQ(loaded_cookie(), "<none>");
}

TEST_F(NoCredentialStore, MemoryOnlySessionsWork) {
    EXPECT_EQ(loaded_cookie(), "<none>");
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), false).ok());
    EXPECT_EQ(loaded_cookie(), "sid=1");
    clear_cookie_cache();
    EXPECT_EQ(loaded_cookie(), "<none>");
    delete_stored_cookie();  // nothing to delete and nowhere to delete it: silent
    EXPECT_FALSE(stored_cookie_readable());
}

TEST(CredentialEntry, ReportsAnUnreachableStoreOnEveryCall) {
    auto entry = platform::CredentialEntry::create("com.brisvale.launcher", "session-cookie");
    ASSERT_TRUE(entry.ok());
    const std::string prefix = "Couldn't access platform secure storage: ";
    EXPECT_EQ(entry->get_password().error().message.rfind(prefix, 0), 0u);
    EXPECT_EQ(entry->set_password("x").error().message.rfind(prefix, 0), 0u);
    EXPECT_EQ(entry->delete_credential().error().message.rfind(prefix, 0), 0u);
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
    std::string typed = "hunter2";
    auto secret = platform::SecretString::take(typed);
    EXPECT_EQ(secret.view(), "hunter2");
    EXPECT_TRUE(typed.empty());
    secret.append(std::string(100, 'x'));  // grows through a reallocation
    EXPECT_EQ(secret.size(), 107u);
    EXPECT_EQ(std::string(secret.c_str()).size(), 107u);
}

}  // namespace
}  // namespace brisvale::auth
