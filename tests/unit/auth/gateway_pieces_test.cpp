// The pieces every web API command shares, without a network.
#include <gtest/gtest.h>

#include "auth_test_support.h"
#include "commands/auth/auth_error.h"
#include "commands/auth/cms_fetch.h"
#include "commands/auth/cms_http.h"
#include "commands/auth/login.h"

namespace brisvale::auth {
namespace {

using testing::head_with;

// Checks the helpers that prepare a request and those that read its reply: address joining and
// vetting, method tokens, JSON escaping, cookie collection, sign-in payload decoding and error
// texts. The tests run mostly on tables, where a row pairs an input with the exact text or refusal
// expected. join_cms_url only glues two strings, while site_address also decides whether the
// result may be used. The tests share no state, so they can run in any order.
struct JoinCase {
    const char* base;
    const char* path;
    const char* address;
};

TEST(JoinCmsUrl, StripsTrailingSlashesOfTheOriginOnly) {
    const JoinCase cases[] = {
        {"https://site.example//", "/launcher_api/news", "https://site.example/launcher_api/news"},
        {"https://site.example", "/launcher_api/news", "https://site.example/launcher_api/news"},
        {"https://site.example", "launcher_api/news", "https://site.examplelauncher_api/news"},
        {"https://site.example/sub/", "/x", "https://site.example/sub/x"},
        {"https://site.example", "/a//b/", "https://site.example/a//b/"},
        {"", "/x", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_cms_url(c.base, c.path), c.address) << c.base << " + " << c.path;
}

struct CookieCase {
    const char* name;
    std::vector<const char*> set_cookies;
    const char* expected;  // nullptr: no cookie
};

// Each value is cut at its first semicolon, trimmed and kept only if it has an equals sign. A
// repeated name overwrites the value at its first position, so a=1, b=2, a=3 gives "a=3; b=2".
// Attributes are not acted on: "sid=; Max-Age=0" leaves "sid=" in the result.
TEST(CollectCookiePairs, TakesTheNameValuePartOfEachSetCookie) {
    const CookieCase cases[] = {
        {"later pair replaces earlier in place", {"a=1; Path=/", "b=2", "a=3; HttpOnly"}, "a=3; b=2"},
        {"no equals sign is skipped", {"flag; Secure", "c=3"}, "c=3"},
        {"empty first part is skipped", {"; a=1"}, nullptr},
        {"byte outside the visible range is skipped", {"a=\x01x", "b=\xC3\xA4", "c=ok"}, "c=ok"},
        {"empty name is kept", {"=x"}, "=x"},
        {"deleting a cookie yields an empty value", {"sid=; Max-Age=0"}, "sid="},
        {"blanks around the part are trimmed, not around the name", {" \ta =1 \t; Path=/"}, "a =1"},
        {"tab inside is allowed", {"a=1\t2"}, "a=1\t2"},
        {"no Set-Cookie at all", {}, nullptr},
    };
    for (const auto& c : cases) {
        http::ResponseHead head;
        // An unrelated header keeps the head from being empty, so the row without Set-Cookie tests
        // a reply that has headers but no cookie.
        head.headers.emplace_back("Content-Type", "application/json");
        for (const char* v : c.set_cookies) head.headers.emplace_back("Set-Cookie", v);
        auto got = collect_cookie_pairs(head);
        if (c.expected) {
            // Must stop here on failure, since the next line reads through the optional. This ends
            // the whole test, so later rows do not run.
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(got->view(), c.expected) << c.name;
        } else {
            EXPECT_FALSE(got.has_value()) << c.name;
        }
    }
}

// "Cookie" belongs to requests, so c=3 must stay out although its name resembles the wanted one.
// The two matching headers are merged in the order they arrived.
TEST(CollectCookiePairs, MatchesTheHeaderNameInAnyCase) {
    auto got = collect_cookie_pairs(head_with({{"set-cookie", "a=1"}, {"SET-COOKIE", "b=2"}, {"Cookie", "c=3"}}));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->view(), "a=1; b=2");
}

TEST(MethodToken, AcceptsTokensAndKeepsTheirCase) {
    // The last entry holds all the punctuation that HTTP allows in a token, between a letter and a
    // digit.
    for (const char* ok : {"GET", "get", "PATCH", "X-CUSTOM", "m!#$%&'*+-.^_`|~9"})
        EXPECT_TRUE(valid_method_token(ok)) << ok;
    // The method is the first word of the request line: a space would split it and a line break
    // would end it early. An empty method is refused too.
    for (const char* bad : {"", "GE T", "GET\r\n", "PO\"ST", "G(ET", "\xC3\xA4"})
        EXPECT_FALSE(valid_method_token(bad)) << bad;
}

// The kind is compared only when the address is nullptr. Accepted rows carry Parse merely to fill
// the field.
struct SiteCase {
    const char* base;
    const char* path;
    AuthErrorKind kind;   // Parse / Network for refusals
    const char* address;  // nullptr when refused
};

TEST(SiteAddress, KeepsRequestsOnTheSitesOrigin) {
    const SiteCase cases[] = {
        {"https://site.example", "/launcher_api/me", AuthErrorKind::Parse, "https://site.example/launcher_api/me"},
        {"https://site.example///", "/launcher_api/me?x=@evil", AuthErrorKind::Parse,
         "https://site.example/launcher_api/me?x=@evil"},
        {"http://127.0.0.1:8080", "//other.example/x", AuthErrorKind::Parse, "http://127.0.0.1:8080//other.example/x"},
        {"https://site.example", "launcher_api/me", AuthErrorKind::Parse, nullptr},
        {"https://site.example", "@other.example/x", AuthErrorKind::Parse, nullptr},
        {"https://site.example", ".other.example/x", AuthErrorKind::Parse, nullptr},
        {"https://site.example", ":8443/x", AuthErrorKind::Parse, nullptr},
        {"https://site.example", "", AuthErrorKind::Parse, nullptr},
        {"https:", "//other.example/x", AuthErrorKind::Network, nullptr},
        {"not an origin", "/x", AuthErrorKind::Network, nullptr},
        {"ftp://site.example", "/x", AuthErrorKind::Network, nullptr},
    };
    for (const auto& c : cases) {
        auto got = site_address(c.base, c.path);
        if (c.address) {
            // The streamed text is evaluated only when the assertion fails, so error() is not
            // called on a successful result.
            ASSERT_TRUE(got.ok()) << c.base << " + " << c.path << ": " << got.error().message();
            EXPECT_EQ(got.value(), c.address);
        } else {
            ASSERT_FALSE(got.ok()) << c.base << " + " << c.path;
            EXPECT_EQ(got.error().kind, c.kind) << c.base << " + " << c.path;
        }
    }
    EXPECT_EQ(site_address("https://site.example", "@other.example/x").error().message(),
              "couldn't parse CMS response: request path must begin with \"/\" and stay on the web site");
    // The refusal of the ftp base quotes the joined address, whereas the one for "not an origin"
    // ends after "builder error".
    EXPECT_EQ(site_address("ftp://site.example", "/x").error().message(),
              "couldn't reach CMS: builder error for url (ftp://site.example/x)");
    EXPECT_EQ(site_address("not an origin", "/x").error().message(), "couldn't reach CMS: builder error");
}

// message() puts the prefix of the kind before the detail given to the factory. An empty detail
// leaves the prefix as it is, so a 500 without a body ends in a colon and a space.
TEST(AuthErrorDisplay, UsesTheFixedTexts) {
    const std::pair<AuthError, const char*> cases[] = {
        {AuthError::network("error sending request for url (https://s/x)"),
         "couldn't reach CMS: error sending request for url (https://s/x)"},
        {AuthError::invalid_credentials(), "invalid credentials"},
        {AuthError::two_factor(), "2FA code required or invalid"},
        {AuthError::cms(401, "{\"error\":\"unauthorized\"}"), "CMS returned 401: {\"error\":\"unauthorized\"}"},
        {AuthError::cms(500, ""), "CMS returned 500: "},
        {AuthError::parse(std::string(kNoPendingSession)),
         "couldn't parse CMS response: no pending session \xE2\x80\x94 please log in again"},
        {AuthError::parse(std::string(kNoLoginCookie)),
         "couldn't parse CMS response: CMS didn't set a session cookie on login"},
        {AuthError::credential_store("No matching entry found in secure storage"),
         "credential store error: No matching entry found in secure storage"},
        {AuthError::superseded(), "a newer sign-in replaced this one"},
        {AuthError::signed_out(), "a sign-out ended this session"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

// When readable is false, the three optionals are not looked at. Otherwise nullopt and an empty
// string are different answers.
struct PayloadCase {
    const char* body;
    bool readable;
    std::optional<bool> requires2fa;
    std::optional<std::string> pending;
    std::optional<std::string> username;
};

// A null counts as an absent key, but an empty username is kept as an empty string. Unknown keys
// are skipped whatever they hold, and names match by exact case, so "Requires2fa" with a string
// value does no harm. A known key of the wrong type, a repeated known key or text after the object
// makes the whole body unreadable.
TEST(LoginPayload, DecodesTheThreeKnownKeysStrictly) {
    const PayloadCase cases[] = {
        {R"({"requires2fa":true,"pendingToken":"p"})", true, true, "p", std::nullopt},
        {R"( {"requires2fa":null,"username":"","extra":{"deep":[1,2]}} )", true, std::nullopt, std::nullopt, ""},
        {R"({})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"username":null})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"requires2fa":"true"})", false, {}, {}, {}},
        {R"({"username":"a","username":"b"})", false, {}, {}, {}},
        {R"({"Requires2fa":"x"})", true, std::nullopt, std::nullopt, std::nullopt},
        {"", false, {}, {}, {}},
        {"{} x", false, {}, {}, {}},
        {"<html></html>", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto got = decode_login_payload(c.body);
        ASSERT_EQ(got.ok(), c.readable) << c.body;
        if (!c.readable) {
            // The different kinds of unreadable body share one fixed text, which does not quote
            // the body.
            EXPECT_EQ(got.error().message(), "couldn't parse CMS response: error decoding response body");
            continue;
        }
        EXPECT_EQ(got->requires2fa, c.requires2fa) << c.body;
        EXPECT_EQ(got->pendingToken, c.pending) << c.body;
        EXPECT_EQ(got->username, c.username) << c.body;
    }
}

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string("\b\t\n\f\r", 5), R"("\b\t\n\f\r")"},
        {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"p\xC3\xA4ss/\x7F", "\"p\xC3\xA4ss/\x7F\""},
    };
    for (const auto& [in, out] : cases) {
        // The function appends to its target, so each case needs a fresh one.
        platform::SecretString s;
        append_json_string(s, in);
        EXPECT_EQ(s.view(), out);
    }
}

}  // namespace
}  // namespace brisvale::auth
