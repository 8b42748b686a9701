// Remembered sessions end to end: sign-in, second factor, cookie rotation and sign-out against the
// fixture site with a real credential store.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "auth_test_support.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"

namespace brisvale::auth {
namespace {

using testing::loaded_cookie;
using testing::logged_header;
using testing::site;
using testing::stored_text;

LoginArgs aria(bool remember) {
    return LoginArgs{site().origin(), "aria", SecretString("correct horse battery"), remember};
}
LoginArgs bram(bool remember) {
    return LoginArgs{site().origin(), "bram", SecretString("s3cret-pass-\xC3\xA4\xC3\xB6\xC3\xBC"), remember};
}
SecondFactorArgs bram_code(bool remember) {
    return SecondFactorArgs{site().origin(), "pt", SecretString("246810"), "bram", remember};
}

SortedJson reply_setting(const std::string& cookie) {
    return {{"status", 200},
            {"body", "{}"},
            {"headers", SortedJson::array({SortedJson::array({"Set-Cookie", cookie + "; Path=/"})})}};
}

using RememberedSession = testing::SessionTest;

TEST_F(RememberedSession, RememberTrueWritesTheStoreAndFalseKeepsItInMemory) {
    ASSERT_TRUE(login(aria(true)).ok());
    std::string remembered = stored_text();
    EXPECT_EQ(remembered.rfind("brisvale_session=", 0), 0u);
    EXPECT_EQ(loaded_cookie(), remembered);

    ASSERT_TRUE(login(aria(false)).ok());
    EXPECT_EQ(stored_text(), "<none>") << "a session that is not remembered deletes the older credential";
    EXPECT_EQ(loaded_cookie().rfind("brisvale_session=", 0), 0u);
    EXPECT_NE(loaded_cookie(), remembered);
}

TEST_F(RememberedSession, APendingSecondFactorLivesInMemoryOnlyAndLeavesTheStoreAlone) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=older"), testing::site_origin(), true).ok());
    auto first = login(bram(true));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ((*first)["kind"], "needs2fa");
    EXPECT_EQ(stored_text(), "sid=older");
    EXPECT_EQ(loaded_cookie().rfind("brisvale_pending=", 0), 0u);

    ASSERT_TRUE(login_second_factor(bram_code(true)).ok());
    EXPECT_EQ(stored_text().rfind("brisvale_session=", 0), 0u);
    EXPECT_EQ(loaded_cookie(), stored_text()) << "the memory slot was emptied";
}

TEST_F(RememberedSession, ARotatedCookieReplacesTheRememberedOne) {
    ASSERT_TRUE(login(aria(true)).ok());
    std::string before = stored_text();
    auto rotated = fetch_cms({site().origin(), "POST", "/launcher_api/session/refresh", SortedJson::object()});
    ASSERT_TRUE(rotated.ok()) << rotated.error().message();
    std::string after = stored_text();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.rfind("brisvale_session=", 0), 0u);
    EXPECT_EQ(loaded_cookie(), after);
    auto me = fetch_me(site().origin());
    ASSERT_TRUE(me.ok()) << me.error().message();
    EXPECT_EQ((*me)["username"], "aria");
}

TEST_F(RememberedSession, ARotatedCookieOfAMemorySessionStaysInMemory) {
    ASSERT_TRUE(login(aria(false)).ok());
    ASSERT_TRUE(fetch_cms({site().origin(), "POST", "/launcher_api/session/refresh", std::nullopt}).ok());
    EXPECT_EQ(stored_text(), "<none>");
    EXPECT_TRUE(fetch_me(site().origin()).ok());
}

// While a sign-in waits for its second factor, a reply that rotates its cookie keeps the new one
// in memory, where the one sent was held; the older remembered session stays in the store.
TEST_F(RememberedSession, ARotatedPendingCookieStaysInMemoryBesideTheRememberedOne) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=older"), testing::site_origin(), true).ok());
    auto first = login(bram(true));
    ASSERT_TRUE(first.ok());
    ASSERT_EQ((*first)["kind"], "needs2fa");
    const std::string pending = loaded_cookie();
    site().script("rotate-pending", reply_setting("brisvale_pending=rotated"));
    ASSERT_TRUE(fetch_cms({site().origin(), "GET", "/scripted/rotate-pending", std::nullopt}).ok());
    EXPECT_EQ(logged_header(site().requests("/scripted/rotate-pending").back(), "Cookie"), pending);
    EXPECT_EQ(stored_text(), "sid=older");
    EXPECT_EQ(loaded_cookie(), "brisvale_pending=rotated");
}

TEST_F(RememberedSession, ARotatedCookieTheStoreRefusesIsKeptForThisRun) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), true).ok());
    std::string huge = "sid=" + std::string(1400, 'z');
    site().script("rotate-huge", reply_setting(huge));
    ASSERT_TRUE(fetch_cms({site().origin(), "GET", "/scripted/rotate-huge", std::nullopt}).ok());
    EXPECT_EQ(loaded_cookie(), huge) << "the new cookie is not lost";
    EXPECT_EQ(stored_text(), "sid=1") << "the store keeps what it held";

    site().script("after-huge", {{"status", 200}, {"body", "{}"}});
    ASSERT_TRUE(fetch_cms({site().origin(), "GET", "/scripted/after-huge", std::nullopt}).ok());
    EXPECT_EQ(logged_header(site().requests("/scripted/after-huge").back(), "Cookie"), huge);

    // Still a remembered session: its next cookie, one the store takes, goes to the store.
    site().script("rotate-fitting", reply_setting("sid=2"));
    ASSERT_TRUE(fetch_cms({site().origin(), "GET", "/scripted/rotate-fitting", std::nullopt}).ok());
    EXPECT_EQ(stored_text(), "sid=2");
    EXPECT_EQ(loaded_cookie(), "sid=2");
}

TEST_F(RememberedSession, A401ToTheAccountRequestEndsTheRememberedSession) {
    ASSERT_TRUE(store_session_cookie(SecretString("brisvale_session=unknown"), testing::site_origin(), true).ok());
    auto me = fetch_me(site().origin());
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().message(), "invalid credentials");
    EXPECT_EQ(stored_text(), "<none>");
    EXPECT_FALSE(has_session_token());
}

TEST_F(RememberedSession, SignOutDeletesTheCredential) {
    ASSERT_TRUE(login(aria(true)).ok());
    EXPECT_TRUE(has_session_token());
    ASSERT_TRUE(logout(site().origin()).ok());
    EXPECT_EQ(stored_text(), "<none>");
    EXPECT_FALSE(has_session_token());
}

struct SignOutMeanwhile {
    std::string name;
    std::optional<LoginArgs> sign_in;  // sent while the sign-out's request is out
    bool remembered;                   // whether that sign-in's session goes to the store
};

// A sign-out deletes the remembered cookie it sent and nothing newer: a sign-in sent while its
// request is out keeps its session, in the store or, waiting for its code, in memory.
TEST_F(RememberedSession, SignOutDeletesOnlyTheCredentialItSent) {
    const SignOutMeanwhile cases[] = {
        {"sign-out-alone", std::nullopt, false},
        {"sign-out-then-a-remembered-sign-in", aria(true), true},
        {"sign-out-then-a-second-factor-begun", bram(true), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(login(aria(true)).ok());
        const std::string sent = stored_text();
        SortedJson slow = testing::reply(200, "{}");
        slow["delayMs"] = 300;
        site().script(c.name, slow);
        const std::string path = "/scripted/" + c.name;
        const std::size_t seen = testing::requests_to(path);
        auto out = std::async(std::launch::async, [&] { EXPECT_TRUE(logout(site().scripted_base(c.name)).ok()); });
        std::string newer = "<none>";
        if (c.sign_in) {
            ASSERT_NO_FATAL_FAILURE(testing::wait_for_request(path, seen));
            ASSERT_TRUE(login(*c.sign_in).ok()) << c.name;
            newer = loaded_cookie();
        }
        out.get();
        EXPECT_EQ(logged_header(site().requests(path).back(), "Cookie"), sent) << c.name;
        EXPECT_EQ(loaded_cookie(), newer) << c.name;
        EXPECT_EQ(stored_text(), c.remembered ? newer : "<none>") << c.name;
    }
}

struct SignOutRace {
    std::string name;
    LoginArgs sign_in;                  // the session the player signs out of
    std::string path;                   // a request of that session, out as the sign-out is sent
    std::function<std::string()> send;  // sends it; its answer, or its error's text
    std::string answer;
};

std::string answer_text(const auto& got) { return got.ok() ? got->dump() : got.error().message(); }

// A reply of the session the player signs out of that sets it a new cookie (the site rotated it,
// or finished its second factor) and lands once the sign-out was sent: the session ends all the
// same, in the launcher (nothing is held, in memory or in the store) and on the site.
TEST_F(RememberedSession, ASignOutEndsItsSessionWhateverRepliesAreOut) {
    const std::string refresh = "/launcher_api/session/refresh";
    auto rotate = [&] { return answer_text(fetch_cms({site().origin(), "POST", refresh, std::nullopt})); };
    const SignOutRace races[] = {
        {"rotation-of-a-remembered-session", aria(true), refresh, rotate, R"({"rotated":true})"},
        {"rotation-of-a-session-in-memory", aria(false), refresh, rotate, R"({"rotated":true})"},
        {"code-check-finishing-the-session", bram(true), "/launcher_api/login/2fa",
         [] { return answer_text(login_second_factor(bram_code(true))); }, "a sign-out ended this session"},
    };
    const std::string sign_out = "/launcher_api/logout";
    for (const auto& r : races) {
        clear_cookie_cache();
        const std::string& account = r.sign_in.username;
        const int open_before = site().sessions_of(account);
        ASSERT_TRUE(login(r.sign_in).ok()) << r.name;

        // The request acts on the site at once; its reply waits until the sign-out is out.
        std::future<std::string> request;
        std::future<Status<AuthError>> out;
        // Whatever fails below, nothing stays held (a held call would keep its future waiting).
        struct Release {
            std::vector<std::string> paths;
            ~Release() {
                for (const auto& path : paths) site().hold(path, 0);
            }
        } release{{r.path, sign_out}};
        site().hold(r.path, 1);
        site().hold(sign_out, 1);
        const std::size_t sent = testing::requests_to(r.path);
        request = std::async(std::launch::async, r.send);
        ASSERT_NO_FATAL_FAILURE(testing::wait_for_request(r.path, sent)) << r.name;
        const std::size_t signed_out = testing::requests_to(sign_out);
        out = std::async(std::launch::async, [] { return logout(site().origin()); });
        ASSERT_NO_FATAL_FAILURE(testing::wait_for_request(sign_out, signed_out)) << r.name;

        site().hold(r.path, 0);
        EXPECT_EQ(request.get(), r.answer) << r.name;
        site().hold(sign_out, 0);
        EXPECT_TRUE(out.get().ok()) << r.name;

        EXPECT_EQ(loaded_cookie(), "<none>") << r.name;
        EXPECT_EQ(stored_text(), "<none>") << r.name;
        EXPECT_EQ(site().sessions_of(account), open_before) << r.name << ": the site still holds the session";
    }
}

TEST_F(RememberedSession, ACookieTheStoreRefusesFailsTheSignInWithTheStoresText) {
    site().script("login-huge", reply_setting("sid=" + std::string(1300, 'q')));
    auto got = login(LoginArgs{site().scripted_base("login-huge"), "typed", SecretString("pw"), true});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(
        got.error().message(),
        "credential store error: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    EXPECT_FALSE(has_session_token());
}

}  // namespace
}  // namespace brisvale::auth
