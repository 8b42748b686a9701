// Passwords, session cookies and second-factor codes reach the credential store and the site,
// and nothing else: not the log, not an error text, not any other file of the launcher's folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "auth_test_support.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"
#include "lib/log/log.h"
#include "support/read_file.h"

namespace brisvale::auth {
namespace {

namespace fs = std::filesystem;
using testing::loaded_cookie;
using testing::site;

// Every value of a cookie text ("a=1; b=2" gives "1" and "2"), the parts that are secret.
void add_cookie_values(std::set<std::string>& secrets, const std::string& cookie) {
    std::size_t start = 0;
    while (start < cookie.size()) {
        std::size_t end = cookie.find("; ", start);
        std::string pair = cookie.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (auto eq = pair.find('='); eq != std::string::npos && pair.size() - eq > 8)
            secrets.insert(pair.substr(eq + 1));
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

TEST(NoSecretLeak, SignInSecretsReachNoLogLineErrorTextOrFile) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    log::init_logging();  // into the private home's config folder (see with-keyring.sh)

    const std::string aria_password = "correct horse battery";
    const std::string bram_password = "s3cret-pass-\xC3\xA4\xC3\xB6\xC3\xBC";
    const std::string bram_code = "246810";
    std::set<std::string> secrets = {aria_password, bram_password, bram_code, "wrong-password-xyz", "999999"};
    std::vector<std::string> error_texts;
    auto note = [&](const auto& result) {
        if (!result.ok()) error_texts.push_back(result.error().message());
    };

    clear_cookie_cache();
    ASSERT_TRUE(delete_stored_cookie().ok());

    // Remembered sign-in, which logs its INFO event.
    note(login(LoginArgs{site().origin(), "aria", SecretString(aria_password), true}));
    add_cookie_values(secrets, loaded_cookie());
    note(fetch_cms({site().origin(), "POST", "/launcher_api/session/refresh", std::nullopt}));
    add_cookie_values(secrets, loaded_cookie());
    note(fetch_me(site().origin()));

    // Second factor: a wrong code, then the right one.
    note(login(LoginArgs{site().origin(), "bram", SecretString(bram_password), true}));
    add_cookie_values(secrets, loaded_cookie());
    note(login_second_factor(SecondFactorArgs{site().origin(), "pt", SecretString("999999"), "bram", true}));
    note(login_second_factor(SecondFactorArgs{site().origin(), "pt", SecretString(bram_code), "bram", true}));
    add_cookie_values(secrets, loaded_cookie());

    // A wrong password, and a cookie the store refuses (which logs its ERROR event).
    note(login(LoginArgs{site().origin(), "aria", SecretString("wrong-password-xyz"), true}));
    std::string refused = "sid=" + std::string(1300, 'k') + "secretvalue";
    site().script("leak-huge", {{"status", 200},
                                {"body", "{}"},
                                {"headers", SortedJson::array({SortedJson::array({"Set-Cookie", refused})})}});
    note(login(LoginArgs{site().scripted_base("leak-huge"), "aria", SecretString(aria_password), true}));
    secrets.insert(refused.substr(4));

    // A reply that fails with the cookie in its status line's neighbourhood.
    std::string sent_cookie = loaded_cookie();
    note(fetch_cms({site().origin(), "GET", "/scripted/unscripted-name", std::nullopt}));
    ASSERT_TRUE(logout(site().origin()).ok());

    log::wait_until_written();
    ASSERT_GE(error_texts.size(), 4u);
    for (const auto& text : error_texts) {
        for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }

    bool saw_log = false;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file()) continue;
        // The keyring's own files are the credential store.
        if (entry.path().string().find("/keyrings/") != std::string::npos) continue;
        std::string content = test::read_file(entry.path());
        if (entry.path().filename().string().rfind("launcher.", 0) == 0) {
            saw_log = saw_log || content.find("login ok; cookie stored") != std::string::npos;
            EXPECT_NE(content.find("login ok but cookie store failed"), std::string::npos);
        }
        for (const auto& secret : secrets) {
            EXPECT_EQ(content.find(secret), std::string::npos) << entry.path() << " holds a secret";
        }
    }
    EXPECT_TRUE(saw_log) << "the sign-in events were written to the log folder";
}

}  // namespace
}  // namespace brisvale::auth
