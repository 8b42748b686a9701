// Sign-in and session commands against the fixture site, with no credential store reachable.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "auth_test_support.h"
#include "commands/auth/login.h"
#include "commands/auth/session_commands.h"

namespace brisvale::auth {
namespace {

using testing::FixtureSite;
using testing::has_logged_header;
using testing::loaded_cookie;
using testing::logged_header;
using testing::reply;
using testing::requests_to;
using testing::set_cookies;
using testing::site;
using testing::wait_for_request;

constexpr const char* kAriaPassword = "correct horse battery";
// The non-ASCII tail is spelled as UTF-8 byte escapes, so the literal holds the same bytes
// whatever encoding the compiler assumes for this source.
constexpr const char* kBramPassword = "s3cret-pass-\xC3\xA4\xC3\xB6\xC3\xBC";
constexpr const char* kBramCode = "246810";

LoginArgs login_args(const std::string& base, const std::string& user, const char* password, bool remember) {
    return LoginArgs{base, user, SecretString(password), remember};
}
// The second argument is a fixed token that no fixture reply hands out, yet the code steps below
// succeed with it. The site recognises the pending sign-in by the Cookie header, and the request
// body carries the code alone.
SecondFactorArgs code_args(const std::string& base, const char* code, bool remember, const std::string& user = "bram") {
    return SecondFactorArgs{base, "pt-ignored", SecretString(code), user, remember};
}

// A table case's answer: its compact JSON when `result` is given, else its error's display text.
template <typename Answer>
void expect_answer(const Answer& got, const char* result, const char* error, const char* name) {
    // Exactly one of `result` and `error` must be non-null: `result` is looked at first, and with
    // both null the last comparison would be given a null text. The ASSERTs leave just this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop their own test as well.
    if (result) {
        ASSERT_TRUE(got.ok()) << name << ": " << got.error().message();
        EXPECT_EQ(got->dump(), result) << name;
    } else {
        ASSERT_FALSE(got.ok()) << name;
        EXPECT_EQ(got.error().message(), error) << name;
    }
}

using Login = testing::SessionTest;

TEST_F(Login, SignsInWithoutRememberingAndReachesTheAccount) {
    auto got = login(login_args(site().origin(), "aria", kAriaPassword, false));
    // The streamed `got.error()` is evaluated only when the assertion fails, so it is not asked
    // for an error on a successful result.
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->dump(), R"({"kind":"ok","username":"aria"})");
    // `rfind(prefix, 0)` can match at index 0 and nowhere else, so comparing it with 0 is a
    // starts-with test; any other text gives npos. The same idiom is used for cookies and error
    // texts throughout.
    EXPECT_EQ(loaded_cookie().rfind("brisvale_session=", 0), 0u) << loaded_cookie();
    EXPECT_NE(loaded_cookie().find("; XSRF-TOKEN="), std::string::npos);

    // No cookie is passed here: the request has to pick up the session that `login` has just
    // stored, which is what makes this a check of the stored cookie and not just of the reply.
    auto me = fetch_cms({site().origin(), "GET", "/launcher_api/me", std::nullopt});
    ASSERT_TRUE(me.ok()) << me.error().message();
    EXPECT_EQ(me->dump(), R"({"displayName":"Aria Windrunner","has2fa":false,"username":"aria"})");

    auto sent = site().requests("/launcher_api/login").back();
    // The body is compared as text, so the key order (username, then password) and the compact
    // spacing are part of what is checked.
    EXPECT_EQ(sent["body"], std::string("{\"username\":\"aria\",\"password\":\"") + kAriaPassword + "\"}");
    EXPECT_EQ(logged_header(sent, "Content-Type"), "application/json");
    EXPECT_FALSE(has_logged_header(sent, "Cookie"));
}

TEST_F(Login, AWrongPasswordIsInvalidCredentialsAndStoresNothing) {
    auto got = login(login_args(site().origin(), "aria", "wrong", false));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "invalid credentials");
    EXPECT_FALSE(has_session_token());
}

TEST_F(Login, NeverSendsAStoredCookieWithTheFirstStep) {
    // The cookie belongs to the very site that is signed in to next, so a difference of origin
    // cannot be the reason it stays out of the request.
    ASSERT_TRUE(store_session_cookie(SecretString("old=1"), testing::site_origin(), false).ok());
    ASSERT_TRUE(login(login_args(site().origin(), "aria", kAriaPassword, false)).ok());
    EXPECT_FALSE(has_logged_header(site().requests("/launcher_api/login").back(), "Cookie"));
}

// The slot goes through three states: the pending cookie after the password, the same cookie after
// a wrong code, and the session cookie after the right one. The copy in `pending` is what the
// later checks compare with, since the slot itself is overwritten at the end.
TEST_F(Login, ASecondFactorSignInKeepsItsPendingCookieInMemoryUntilTheCode) {
    auto first = login(login_args(site().origin(), "bram", kBramPassword, false));
    ASSERT_TRUE(first.ok()) << first.error().message();
    EXPECT_EQ((*first)["kind"], "needs2fa");
    EXPECT_EQ((*first)["pending_token"].get<std::string>().rfind("pt-", 0), 0u);
    std::string pending = loaded_cookie();
    EXPECT_EQ(pending.rfind("brisvale_pending=", 0), 0u) << pending;
    EXPECT_TRUE(has_session_token()) << "the pending cookie counts as a session";

    auto wrong = login_second_factor(code_args(site().origin(), "000000", false));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message(), "2FA code required or invalid");
    EXPECT_EQ(loaded_cookie(), pending) << "a wrong code keeps the pending sign-in";

    auto done = login_second_factor(code_args(site().origin(), kBramCode, false));
    ASSERT_TRUE(done.ok()) << done.error().message();
    EXPECT_EQ(done->dump(), R"({"kind":"ok","username":"bram"})");
    auto sends = site().requests("/launcher_api/login/2fa");
    // This test alone sends two code requests, the wrong one and the right one. The fatal check
    // also guards the `back()` calls that follow.
    ASSERT_GE(sends.size(), 2u);
    EXPECT_EQ(logged_header(sends.back(), "Cookie"), pending);
    EXPECT_EQ(sends.back()["body"], std::string("{\"code\":\"") + kBramCode + "\"}");
    EXPECT_EQ(loaded_cookie().rfind("brisvale_session=", 0), 0u) << "only the reply's pairs are kept";

    auto me = fetch_cms({site().origin(), "GET", "/launcher_api/me", std::nullopt});
    ASSERT_TRUE(me.ok());
    EXPECT_EQ((*me)["username"], "bram");
}

TEST_F(Login, TheCodeStepWithoutAnyCookieSendsNothing) {
    // No reply is scripted under this name, because the step must fail on the empty slot before it
    // sends anything; the empty request log is the proof.
    auto base = site().scripted_base("code-without-cookie");
    auto got = login_second_factor(code_args(base, kBramCode, false));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(),
              "couldn't parse CMS response: no pending session \xE2\x80\x94 please log in again");
    EXPECT_TRUE(site().requests("/scripted/code-without-cookie").empty());
}

// One row of the table below. `result` and `error` exclude each other, as `expect_answer`
// requires, while `cookie` is checked for successes and failures alike.
struct ScriptedLogin {
    const char* name;
    SortedJson spec;
    const char* result;  // compact LoginResult, or nullptr
    const char* error;   // display text, or nullptr
    const char* cookie;  // the cookie loaded afterwards ("<none>" for none)
};

TEST_F(Login, AnswersEachKindOfSiteReply) {
    // The rows pin down how loosely a reply is read. A null `requires2fa` counts as false, but the
    // text "true" is a decoding error. A second-factor reply without a token gets the token
    // "session" and may come without a cookie, while a finished sign-in must set one. A reply
    // without a username falls back to the typed name, yet an empty username is kept as sent.
    // Failed replies store nothing, even when they set a cookie.
    const ScriptedLogin cases[] = {
        {"needs2fa-no-token", reply(200, R"({"requires2fa":true})", set_cookies({"p=1"})),
         R"({"kind":"needs2fa","pending_token":"session"})", nullptr, "p=1"},
        {"needs2fa-no-cookie", reply(200, R"({"requires2fa":true,"pendingToken":"t"})"),
         R"({"kind":"needs2fa","pending_token":"t"})", nullptr, "<none>"},
        {"requires2fa-null", reply(200, R"({"requires2fa":null})", set_cookies({"s=1"})),
         R"({"kind":"ok","username":"typed"})", nullptr, "s=1"},
        {"requires2fa-text", reply(200, R"({"requires2fa":"true"})", set_cookies({"s=1"})), nullptr,
         "couldn't parse CMS response: error decoding response body", "<none>"},
        {"finished-no-cookie", reply(200, R"({"requires2fa":false})"), nullptr,
         "couldn't parse CMS response: CMS didn't set a session cookie on login", "<none>"},
        {"empty-body", reply(200, "", set_cookies({"s=1"})), nullptr,
         "couldn't parse CMS response: error decoding response body", "<none>"},
        {"empty-username", reply(200, R"({"username":""})", set_cookies({"s=2"})), R"({"kind":"ok","username":""})",
         nullptr, "s=2"},
        {"server-error", reply(500, "oops"), nullptr, "CMS returned 500: oops", "<none>"},
        {"forbidden", reply(403, R"({"error":"banned"})"), nullptr, R"(CMS returned 403: {"error":"banned"})",
         "<none>"},
    };
    for (const auto& c : cases) {
        clear_cookie_cache();
        site().script(c.name, c.spec);
        auto got = login(login_args(site().scripted_base(c.name), "typed", "pw", false));
        ASSERT_NO_FATAL_FAILURE(expect_answer(got, c.result, c.error, c.name));
        EXPECT_EQ(loaded_cookie(), c.cookie) << c.name;
    }
}

TEST_F(Login, EscapesTheUserNameAndSendsUnicodeAsIs) {
    site().script("escaping", reply(200, R"({})", set_cookies({"s=1"})));
    ASSERT_TRUE(login(login_args(site().scripted_base("escaping"), "a\"b\\c\td", "p\xC3\xA4ss", false)).ok());
    auto sent = site().requests("/scripted/escaping").back();
    EXPECT_EQ(sent["body"], "{\"username\":\"a\\\"b\\\\c\\td\",\"password\":\"p\xC3\xA4ss\"}");
}

// The first step fails when a finished sign-in sets no cookie; the code step accepts it and goes
// on with the cookie it sent. The name in the reply wins over the one passed in, hence "named" and
// not "typed".
TEST_F(Login, ACodeStepWhoseReplySetsNoCookieKeepsTheSentOne) {
    ASSERT_TRUE(store_session_cookie(SecretString("pending=7"), testing::site_origin(), false).ok());
    site().script("code-no-cookie", reply(200, R"({"username":"named"})"));
    auto got = login_second_factor(code_args(site().scripted_base("code-no-cookie"), "1", false, "typed"));
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->dump(), R"({"kind":"ok","username":"named"})");
    EXPECT_EQ(loaded_cookie(), "pending=7");
}

// The password is right, so what fails here is storing the cookie. The sign-in is then reported as
// failed as a whole: the new cookie is not kept in memory as a fallback, and the older session is
// gone too. Only the front of the error text is compared.
TEST_F(Login, RememberingWithoutACredentialStoreFailsAndKeepsNothing) {
    ASSERT_TRUE(store_session_cookie(SecretString("older=1"), testing::site_origin(), false).ok());
    auto got = login(login_args(site().origin(), "aria", kAriaPassword, true));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message().rfind("credential store error: Couldn't access platform secure storage: ", 0), 0u)
        << got.error().message();
    EXPECT_EQ(loaded_cookie(), "<none>");
}

using SessionCommands = testing::SessionTest;

TEST_F(SessionCommands, LogoutTellsTheSiteAndForgetsTheCookie) {
    ASSERT_TRUE(login(login_args(site().origin(), "aria", kAriaPassword, false)).ok());
    // Copied before the sign-out empties the slot; it is needed both for the header check and for
    // trying the old session again.
    std::string cookie = loaded_cookie();
    // The extra slashes must be trimmed before the path is appended, since the request is looked
    // up below under plain "/launcher_api/logout".
    EXPECT_TRUE(logout(site().origin() + "//").ok());
    EXPECT_FALSE(has_session_token());
    auto sent = site().requests("/launcher_api/logout").back();
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["body"], "{}");
    EXPECT_EQ(logged_header(sent, "Content-Type"), "application/json");
    EXPECT_EQ(logged_header(sent, "Cookie"), cookie);

    // The site ended the session too: the old cookie no longer opens the account.
    ASSERT_TRUE(store_session_cookie(SecretString(cookie), testing::site_origin(), false).ok());
    auto me = fetch_me(site().origin());
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().message(), "invalid credentials");
    EXPECT_FALSE(has_session_token()) << "a 401 to the account request ends the session";
}

TEST_F(SessionCommands, LogoutWithoutACookieSendsNothing) {
    // A good reply is scripted although none should be fetched, so a request sent by mistake would
    // be answered normally and show up in the log check alone.
    site().script("logout-nothing", reply(200, "{}"));
    EXPECT_TRUE(logout(site().scripted_base("logout-nothing")).ok());
    EXPECT_TRUE(site().requests("/scripted/logout-nothing").empty());
    EXPECT_FALSE(has_session_token());
}

// What is stored while a sign-out's request is out.
enum class Meanwhile { Nothing, SignIn, SecondFactorBegun };

struct LogoutCase {
    std::string name;
    SortedJson spec;
    Meanwhile meanwhile;
};

// The sign-out forgets the cookie it sent, whatever the site does, and only that cookie: a session
// stored while its request is out (a sign-in sent meanwhile) is newer and stays.
TEST_F(SessionCommands, LogoutForgetsTheCookieWhateverTheSiteDoes) {
    // The two delays cover different overlaps. At 10000 ms the site outlasts the sign-out, which
    // runs with `short_limits()`; at 300 ms the answer does arrive, but with room for a sign-in to
    // be stored first. If that sign-in takes longer, the expected cookie is still the same, so the
    // check does not hinge on the timing.
    SortedJson hanging = reply(200, "{}");
    hanging["delayMs"] = 10000;
    SortedJson slow = reply(200, "{}");
    slow["delayMs"] = 300;
    const LogoutCase cases[] = {
        {"logout-500", reply(500, "broken"), Meanwhile::Nothing},
        {"logout-401", reply(401, ""), Meanwhile::Nothing},
        {"logout-hangs", hanging, Meanwhile::Nothing},
        {"logout-then-a-sign-in", slow, Meanwhile::SignIn},
        {"logout-hanging-then-a-sign-in", hanging, Meanwhile::SignIn},
        {"logout-then-a-second-factor-begun", slow, Meanwhile::SecondFactorBegun},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
        site().script(c.name, c.spec);
        const std::string path = "/scripted/" + c.name;
        // The request log is counted beforehand, and later checks ask for `seen + 1`, so earlier
        // entries under the same path do not matter.
        const std::size_t seen = requests_to(path);
        // The lambda borrows the loop's variables. That holds even when an ASSERT below returns
        // early, because the destructor of a future from std::async waits for its task, and `out`
        // is destroyed before the older locals it refers to.
        auto out = std::async(std::launch::async,
                              [&] { EXPECT_TRUE(logout(site().scripted_base(c.name), testing::short_limits()).ok()); });
        std::string newer = "<none>";
        if (c.meanwhile != Meanwhile::Nothing) {
            // The sign-out's request must have reached the site before the sign-in starts.
            // Otherwise the sign-out could pick up the newer cookie, send that one and rightly
            // forget it.
            ASSERT_NO_FATAL_FAILURE(wait_for_request(path, seen));
            auto signed_in = c.meanwhile == Meanwhile::SignIn
                                 ? login(login_args(site().origin(), "aria", kAriaPassword, false))
                                 : login(login_args(site().origin(), "bram", kBramPassword, false));
            ASSERT_TRUE(signed_in.ok()) << c.name << ": " << signed_in.error().message();
            newer = loaded_cookie();
            // If both cookies were equal, the check after the sign-out could not tell a kept newer
            // session from a leftover old one.
            ASSERT_NE(newer, "sid=1") << c.name;
        }
        // The slot may be read only once the sign-out has finished, since until then it could
        // still change it.
        out.get();
        EXPECT_EQ(loaded_cookie(), newer) << c.name;
        auto sent = site().requests(path);
        ASSERT_EQ(sent.size(), seen + 1) << c.name;
        EXPECT_EQ(logged_header(sent.back(), "Cookie"), "sid=1") << c.name;
    }
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    EXPECT_TRUE(logout("http://127.0.0.1:" + std::to_string(testing::closed_port())).ok());
    EXPECT_FALSE(has_session_token());
}

// `result` and `error` exclude each other as in the other tables; `session_kept` tells whether the
// cookie survives the answer.
struct MeCase {
    const char* name;
    SortedJson spec;
    const char* result;
    const char* error;
    bool session_kept;
};

TEST_F(SessionCommands, TheAccountRequestAnswersOrFailsWithItsTexts) {
    // Only the 401 row ends the session; a 403 or an unreadable body leaves it in place. A bare
    // null is valid JSON and is handed on as it is, object keys come out sorted, and the body of a
    // 403 is quoted without being parsed.
    const MeCase cases[] = {
        {"me-null", reply(200, "null"), "null", nullptr, true},
        {"me-sorted", reply(200, R"({"username":"x","displayName":"X"})"), R"({"displayName":"X","username":"x"})",
         nullptr, true},
        {"me-empty", reply(200, ""), nullptr, "couldn't parse CMS response: error decoding response body", true},
        {"me-html", reply(200, "<html>"), nullptr, "couldn't parse CMS response: error decoding response body", true},
        {"me-403", reply(403, "{bad json"), nullptr, "CMS returned 403: {bad json", true},
        {"me-401", reply(401, "gone"), nullptr, "invalid credentials", false},
    };
    for (const auto& c : cases) {
        // Stored anew for each row, so that every request has a known cookie to send and no row
        // depends on whether the one before ended the session.
        ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
        site().script(c.name, c.spec);
        auto got = fetch_me(site().scripted_base(c.name));
        ASSERT_NO_FATAL_FAILURE(expect_answer(got, c.result, c.error, c.name));
        EXPECT_EQ(has_session_token(), c.session_kept) << c.name;
        auto sent = site().requests("/scripted/" + std::string(c.name)).back();
        EXPECT_EQ(sent["method"], "GET");
        EXPECT_EQ(logged_header(sent, "Cookie"), "sid=1");
        EXPECT_FALSE(has_logged_header(sent, "Content-Type"));
    }
}

TEST_F(SessionCommands, TheAccountRequestWithoutACookieSendsNothing) {
    auto got = fetch_me(site().scripted_base("me-nothing"));
    ASSERT_FALSE(got.ok());
    // The same text as for a 401, so a caller sees one answer for "not signed in" whether or not
    // the site was asked.
    EXPECT_EQ(got.error().message(), "invalid credentials");
    EXPECT_TRUE(site().requests("/scripted/me-nothing").empty());
}

// Sign-in steps and session commands naming another site than the one holding the session send
// it nothing; sign-out still forgets the session.
TEST_F(SessionCommands, AnotherSiteIsNeverSentTheSession) {
    ASSERT_TRUE(login(login_args(site().origin(), "bram", kBramPassword, false)).ok());
    const std::string pending = loaded_cookie();
    ASSERT_EQ(pending.rfind("brisvale_pending=", 0), 0u) << pending;
    FixtureSite& other = testing::other_site();

    // The cookie is tied to the site that set it. For another origin the code step behaves as if
    // the slot were empty, with the same error text, and leaves the pending cookie where it is.
    auto code = login_second_factor(code_args(other.origin(), kBramCode, false));
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error().message(), "couldn't parse CMS response: no pending session \u2014 please log in again");
    EXPECT_TRUE(other.requests("/launcher_api/login/2fa").empty());
    EXPECT_EQ(loaded_cookie(), pending);

    // Finishing the sign-in at its own site shows that the failed attempt used nothing up, and it
    // gives the next checks a signed-in session instead of a pending one.
    ASSERT_TRUE(login_second_factor(code_args(site().origin(), kBramCode, false)).ok());
    auto me = fetch_me(other.origin());
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().message(), "invalid credentials");
    EXPECT_TRUE(other.requests("/launcher_api/me").empty());
    EXPECT_TRUE(fetch_me(site().origin()).ok()) << "the session itself is untouched";

    EXPECT_TRUE(logout(other.origin()).ok());
    EXPECT_TRUE(other.requests("/launcher_api/logout").empty());
    EXPECT_EQ(loaded_cookie(), "<none>");
}

// A sign-in whose reply comes from another site (a redirect) takes no cookie from it.
TEST_F(Login, ACookieFromAnotherSiteIsNoSession) {
    FixtureSite& other = testing::other_site();
    // On its own this reply would be a complete sign-in, with status 200, a name and a cookie.
    // What disqualifies it is the site it comes from, so the sign-in ends with the error for a
    // reply that set no cookie.
    other.script("foreign-login", reply(200, R"({"username":"x"})", set_cookies({"sid=foreign"})));
    // A 307 makes the client repeat the same method and body at the new address, so the sign-in
    // request itself travels on to the other site.
    SortedJson hop = reply(307, "");
    hop["headers"].push_back(SortedJson::array({"Location", other.scripted_base("foreign-login")}));
    site().script("login-redirected", hop);
    auto got = login(login_args(site().scripted_base("login-redirected"), "typed", "pw", false));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "couldn't parse CMS response: CMS didn't set a session cookie on login");
    EXPECT_EQ(loaded_cookie(), "<none>");
}

// An origin that forms no address fails as sending to it would, once there is something to send.
TEST_F(SessionCommands, AnOriginThatFormsNoAddressFailsAsSendingWould) {
    // The order of the checks is what counts. With an empty slot, the account request and the code
    // step stop at the lack of a cookie and do not get as far as the address.
    const std::string bad = "not an origin";
    auto me = fetch_me(bad);
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().message(), "invalid credentials") << "no cookie held";
    auto code = login_second_factor(code_args(bad, kBramCode, false));
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error().message(), "couldn't parse CMS response: no pending session \u2014 please log in again");

    // With a cookie held, the address error comes up, although the cookie belongs to a different
    // origin than `bad`. An origin that cannot be parsed is thus reported as such and not treated
    // as just another site. The first sign-in step needs no cookie, so it gives this error in any
    // case.
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    me = fetch_me(bad);
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error().message(), "couldn't reach CMS: builder error for url (not an origin/launcher_api/me)");
    code = login_second_factor(code_args(bad, kBramCode, false));
    ASSERT_FALSE(code.ok());
    EXPECT_EQ(code.error().message(),
              "couldn't reach CMS: builder error for url (not an origin/launcher_api/login/2fa)");
    auto signed_in = login(login_args(bad, "aria", kAriaPassword, false));
    ASSERT_FALSE(signed_in.ok());
    EXPECT_EQ(signed_in.error().message(),
              "couldn't reach CMS: builder error for url (not an origin/launcher_api/login)");
    EXPECT_TRUE(logout(bad).ok());
    EXPECT_EQ(loaded_cookie(), "<none>");
}

// A step of the session whose reply lands late, and what happens while it is out.
enum class LateStep { CodeCheck, SignIn, WebRequest, AccountRequest };
// `SignIn` finishes the newer sign-in before going on, `SignInStillOut` only waits until its
// request has arrived, and `SignOut` leaves no session at all.
enum class Then { SignIn, SignInStillOut, SignOut };

struct LateReply {
    std::string name;
    LateStep step;
    SortedJson spec;     // its reply, held back by the site
    Then then;           // what the player does while it is out
    const char* answer;  // the late step's answer: its compact result, or its error's text
    const char* ended;   // the cookie of the sign-out the late step sent itself, or nullptr
};

// Folds success and failure into one string, so that tasks running different commands can share
// the return type std::string.
std::string answer_text(const auto& got) { return got.ok() ? got->dump() : got.error().message(); }

// A reply that lands after a newer sign-in was sent (or after a sign-out) answers for a sign-in the
// player has left: it never replaces the newer session, and a session it opened on the site is
// ended there with its own cookie.
TEST_F(Login, ALateReplyLeavesTheNewerSignInAlone) {
    const char* kSuperseded = "a newer sign-in replaced this one";
    // `spec` is taken by value, so holding back a shared reply such as `signs_in_as_bram` leaves
    // the original without a delay.
    auto held = [](SortedJson spec) {
        spec["delayMs"] = 500;
        return spec;
    };
    // Only the name=value pair of a Set-Cookie line is kept: the sign-out is expected to send
    // "sid=given-up" without the Path attribute.
    const SortedJson signs_in_as_bram = reply(200, R"({"username":"bram"})", set_cookies({"sid=given-up; Path=/"}));
    // A superseded sign-in step ends what it opened. If its reply set no cookie, that is the one
    // it sent, hence "pending=old" in the third row. A wrong code opened nothing, so it keeps its
    // own error and sends no sign-out. Web and account requests still hand over their answer; just
    // their effect on the slot is dropped.
    const LateReply cases[] = {
        {"late-code-after-sign-in", LateStep::CodeCheck, held(signs_in_as_bram), Then::SignIn, kSuperseded,
         "sid=given-up"},
        {"late-code-while-out", LateStep::CodeCheck, held(signs_in_as_bram), Then::SignInStillOut, kSuperseded,
         "sid=given-up"},
        {"late-code-without-cookie", LateStep::CodeCheck, held(reply(200, R"({"username":"bram"})")), Then::SignIn,
         kSuperseded, "pending=old"},
        {"late-code-wrong", LateStep::CodeCheck, held(reply(401, "")), Then::SignIn, "2FA code required or invalid",
         nullptr},
        {"late-sign-in-pending", LateStep::SignIn,
         held(reply(200, R"({"requires2fa":true})", set_cookies({"pending=given-up"}))), Then::SignIn, kSuperseded,
         "pending=given-up"},
        {"late-sign-in-while-out", LateStep::SignIn, held(signs_in_as_bram), Then::SignInStillOut, kSuperseded,
         "sid=given-up"},
        {"late-rotation-then-sign-in", LateStep::WebRequest,
         held(reply(200, R"({"x":1})", set_cookies({"sid=rotated"}))), Then::SignIn, R"({"x":1})", nullptr},
        {"late-rotation-signed-out", LateStep::WebRequest, held(reply(200, R"({"x":1})", set_cookies({"sid=rotated"}))),
         Then::SignOut, R"({"x":1})", nullptr},
        {"late-account-401", LateStep::AccountRequest, held(reply(401, "")), Then::SignIn, "invalid credentials",
         nullptr},
    };
    for (const auto& c : cases) {
        clear_cookie_cache();
        const std::string base = site().scripted_base(c.name);
        site().script(c.name, c.spec);
        // The session the late step carries: a pending second factor, or a signed-in one.
        if (c.step != LateStep::SignIn) {
            const char* carried = c.step == LateStep::CodeCheck ? "pending=old" : "sid=old";
            ASSERT_TRUE(store_session_cookie(SecretString(carried), testing::site_origin(), false).ok());
        }
        const std::string path = "/scripted/" + c.name;
        const std::string its_sign_out = path + "/launcher_api/logout";
        const std::size_t seen = requests_to(path), signed_out = requests_to(its_sign_out);
        auto late = std::async(std::launch::async, [&]() -> std::string {
            switch (c.step) {
                case LateStep::CodeCheck: return answer_text(login_second_factor(code_args(base, kBramCode, false)));
                case LateStep::SignIn: return answer_text(login(login_args(base, "bram", kBramPassword, false)));
                // `fetch_cms` takes an origin and a path, so the scripted path is given directly;
                // the other commands append their own path to `base`.
                case LateStep::WebRequest: return answer_text(fetch_cms({site().origin(), "GET", path, std::nullopt}));
                case LateStep::AccountRequest: return answer_text(fetch_me(base));
            }
            return "";
        });
        // The late step has to be sent first, with the older cookie, for the sign-in started below
        // to count as the newer one.
        ASSERT_NO_FATAL_FAILURE(wait_for_request(path, seen));
        // Only the late step's own reply is held: a sign-out it sends itself is answered at once.
        SortedJson at_once = c.spec;
        at_once.erase("delayMs");
        site().script(c.name, at_once);

        const std::string newer = "newer-" + c.name;
        SortedJson newer_reply = reply(200, R"({"username":"aria"})", set_cookies({"sid=newer"}));
        // The late reply is due after 500 ms and this one after 1200 ms, so the late step is
        // settled while the newer sign-in has been sent but has not stored a cookie yet.
        if (c.then == Then::SignInStillOut) newer_reply["delayMs"] = 1200;
        site().script(newer, newer_reply);
        const std::size_t newer_seen = requests_to("/scripted/" + newer);
        std::future<std::string> then;
        if (c.then == Then::SignOut) {
            // This goes to the site's own origin and is logged under "/launcher_api/logout", so it
            // does not add to the count kept for `its_sign_out`.
            EXPECT_TRUE(logout(site().origin()).ok());
        } else {
            then = std::async(std::launch::async, [&] {
                return answer_text(login(login_args(site().scripted_base(newer), "aria", "pw", false)));
            });
            // `wait()` and not `get()`, because a future gives up its value once and the answer is
            // read further down.
            if (c.then == Then::SignIn) then.wait();
            ASSERT_NO_FATAL_FAILURE(wait_for_request("/scripted/" + newer, newer_seen));
        }

        EXPECT_EQ(late.get(), c.answer) << c.name;
        // In the sign-out rows no task was assigned, and calling `get()` on such an empty future
        // is not allowed.
        if (then.valid()) {
            EXPECT_EQ(then.get(), R"({"kind":"ok","username":"aria"})") << c.name;
        }
        EXPECT_EQ(loaded_cookie(), c.then == Then::SignOut ? "<none>" : "sid=newer") << c.name;
        auto ended = site().requests(its_sign_out);
        // Rows without a cookie to end are checked too: their count must not have grown. The
        // mismatch is not fatal, so the next condition keeps `back()` away from an empty list.
        EXPECT_EQ(ended.size(), signed_out + (c.ended ? 1 : 0)) << c.name;
        if (c.ended && ended.size() > signed_out) {
            EXPECT_EQ(logged_header(ended.back(), "Cookie"), c.ended) << c.name;
        }
    }
}

// A request that carried the older session, sent after a newer sign-in was sent but before it
// stored its cookie, whose reply sets a cookie (a rotation, or a deletion with a 401, or a code
// check's signed-in session) once the newer one is stored: that cookie belongs to the session
// that is over and is dropped; a session the code check opened on the site is ended there.
TEST_F(Login, AReplyToTheOlderSessionLeavesTheNewerSignInsCookie) {
    struct Row {
        const char* name;
        bool code_check;  // else a web API request
        SortedJson reply;
        const char* answer;
        const char* ended;  // the cookie of the sign-out the request sent itself, or nullptr
    };
    // The first two replies would change the slot if they were applied: one replaces the cookie,
    // the other deletes it through Max-Age=0. Neither may touch "sid=newer". The third one opened
    // a real session on the site, so it alone is followed by a sign-out.
    const Row rows[] = {
        {"older-rotation", false, reply(200, R"({"x":1})", set_cookies({"sid=rotated; Path=/"})), R"({"x":1})",
         nullptr},
        {"older-deletion", false, reply(401, "", set_cookies({"sid=; Max-Age=0"})), "CMS returned 401: ", nullptr},
        {"older-code-check", true, reply(200, R"({"username":"bram"})", set_cookies({"sid=bram"})),
         "a newer sign-in replaced this one", "sid=bram"},
    };
    // A held call stays unanswered until another reply is scripted under its name. The test can
    // therefore fix the exact order of the two replies, where a delay would merely make it likely.
    const SortedJson held = {{"held", true}};
    for (const auto& r : rows) {
        clear_cookie_cache();
        ASSERT_TRUE(store_session_cookie(SecretString("sid=old"), testing::site_origin(), false).ok());
        const std::string newer = std::string("newer-over-") + r.name;
        const std::string older_path = std::string("/scripted/") + r.name;
        site().script(newer, held);
        site().script(r.name, held);
        const std::size_t newer_seen = requests_to("/scripted/" + newer), older_seen = requests_to(older_path);
        const std::string its_sign_out = older_path + "/launcher_api/logout";
        const std::size_t signed_out = requests_to(its_sign_out);

        // These must be declared before `release`. Locals are destroyed in reverse order, so on an
        // early return the replies are let go first and the futures' destructors can then finish
        // waiting. The other way round they would wait on calls that are still held.
        std::future<std::string> sign_in, request;
        // Whatever fails below, nothing stays held (a held call would keep its future waiting).
        struct Release {
            std::function<void()> run;
            ~Release() { run(); }
        } release{[&] {
            site().script(newer, reply(200, R"({"username":"aria"})", set_cookies({"sid=newer"})));
            site().script(r.name, r.reply);
        }};
        sign_in = std::async(std::launch::async, [&] {
            return answer_text(login(login_args(site().scripted_base(newer), "aria", "pw", false)));
        });
        ASSERT_NO_FATAL_FAILURE(wait_for_request("/scripted/" + newer, newer_seen));
        request = std::async(std::launch::async, [&] {
            if (r.code_check)
                return answer_text(login_second_factor(code_args(site().scripted_base(r.name), kBramCode, false)));
            return answer_text(fetch_cms({site().origin(), "GET", older_path, std::nullopt}));
        });
        // Both requests are now out while the slot still holds "sid=old": the newer sign-in was
        // sent first, and the older session's request went out after it.
        ASSERT_NO_FATAL_FAILURE(wait_for_request(older_path, older_seen));

        // The newer sign-in is let go alone and its cookie is confirmed in the slot before the
        // older request gets its reply. That way the reply meets a session stored after its
        // request was sent.
        site().script(newer, reply(200, R"({"username":"aria"})", set_cookies({"sid=newer"})));
        EXPECT_EQ(sign_in.get(), R"({"kind":"ok","username":"aria"})") << r.name;
        ASSERT_EQ(loaded_cookie(), "sid=newer") << r.name;
        site().script(r.name, r.reply);
        EXPECT_EQ(request.get(), r.answer) << r.name;
        const auto sent = site().requests(older_path);
        ASSERT_GT(sent.size(), older_seen) << r.name;
        // Indexed rather than taken with `back()`: the sign-out's path lies under `older_path`, so
        // in the code check row the last entry is that sign-out, with "sid=bram". The entry at
        // `older_seen` is the first one this row added.
        EXPECT_EQ(logged_header(sent[older_seen], "Cookie"), "sid=old") << r.name;
        EXPECT_EQ(loaded_cookie(), "sid=newer") << r.name;
        const auto ended = site().requests(its_sign_out);
        EXPECT_EQ(ended.size(), signed_out + (r.ended ? 1 : 0)) << r.name;
        if (r.ended && ended.size() > signed_out) {
            EXPECT_EQ(logged_header(ended.back(), "Cookie"), r.ended) << r.name;
        }
    }
}

}  // namespace
}  // namespace brisvale::auth
