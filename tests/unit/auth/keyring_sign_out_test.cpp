// The sign-out command holds as soon as it answers: the session is forgotten here (keyring and
// memory) before the site is asked, so a site that never answers cannot keep it, and a window
// closed meanwhile leaves nothing to sign in with at the next start. The site is still told.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "auth_test_support.h"
#include "commands/auth/auth_commands.h"
#include "commands/auth/login.h"
#include "support/recording_app.h"

namespace brisvale::auth {
namespace {

using namespace std::chrono_literals;
using testing::loaded_cookie;
using testing::logged_header;
using testing::site;
using testing::stored_text;

CommandReply call(CommandHandler handler, const char* command, Json payload) {
    test::SilentApp app;
    return handler(CommandArgs(command, CommandPayload::json(std::move(payload))), app);
}

bool token_held() {
    auto token = call(auth_has_token, "auth_has_token", Json::object());
    return token.ok() && token->dump() == "true";
}

struct SignOutCase {
    std::string name;
    bool remember;  // the session lives in the keyring (else in memory only)
    bool silent;    // the site takes the logout request and never answers it
};

using SignOutCommand = testing::SessionTest;

TEST_F(SignOutCommand, ForgetsTheSessionHereBeforeTheSiteAnswers) {
    const SignOutCase cases[] = {
        {"remembered, silent site", true, true},
        {"in memory, silent site", false, true},
        {"remembered, site answers", true, false},
        {"in memory, site answers", false, false},
    };
    for (const auto& c : cases) {
        std::optional<testing::SilentSite> silent;
        std::string base;
        std::string cookie;
        int open_before = 0;
        if (c.silent) {
            silent.emplace();
            base = silent->origin();
            cookie = "brisvale_session=held-" + std::to_string(c.remember);
            ASSERT_TRUE(store_session_cookie(SecretString(cookie), base, c.remember).ok()) << c.name;
        } else {
            base = site().origin();
            open_before = site().sessions_of("aria");
            ASSERT_TRUE(login(LoginArgs{base, "aria", SecretString("correct horse battery"), c.remember}).ok())
                << c.name;
            cookie = loaded_cookie();
        }
        ASSERT_EQ(stored_text(), c.remember ? cookie : "<none>") << c.name;
        ASSERT_TRUE(token_held()) << c.name;
        const std::size_t told = testing::requests_to("/launcher_api/logout");

        const auto started = std::chrono::steady_clock::now();
        auto out = std::async(std::launch::async, [&] {
            return call(auth_logout, "auth_logout", {{"cmsBase", base}});
        });
        const bool answered = out.wait_until(started + 1500ms) == std::future_status::ready;
        EXPECT_TRUE(answered) << c.name << ": the sign-out still waits for the site";
        EXPECT_EQ(loaded_cookie(), "<none>") << c.name;
        EXPECT_EQ(stored_text(), "<none>") << c.name;
        EXPECT_FALSE(token_held()) << c.name;

        if (c.silent) {
            // The site is still asked, after the command has answered.
            for (int i = 0; i < 100 && silent->connections() == 0; ++i) std::this_thread::sleep_for(20ms);
            EXPECT_EQ(silent->connections(), 1u) << c.name;
        }
        // The silent site goes: a request it held fails now, so nothing waits on it past this row.
        silent.reset();
        auto reply = out.get();
        ASSERT_TRUE(reply.ok()) << c.name << ": " << reply.error();
        EXPECT_TRUE(reply->is_null()) << c.name;
        if (c.silent) continue;

        // The site is told with the session's cookie, after the command has answered.
        ASSERT_NO_FATAL_FAILURE(testing::wait_for_request("/launcher_api/logout", told)) << c.name;
        EXPECT_EQ(logged_header(site().requests("/launcher_api/logout").back(), "Cookie"), cookie) << c.name;
        for (int i = 0; i < 100 && site().sessions_of("aria") != open_before; ++i) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(site().sessions_of("aria"), open_before) << c.name << ": the site still holds the session";
    }
}

}  // namespace
}  // namespace brisvale::auth
