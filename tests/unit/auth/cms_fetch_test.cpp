// The generic web API command against the fixture site, with no credential store reachable (so a
// session lives in memory only).
#include <gtest/gtest.h>

#include "auth_test_support.h"
#include "commands/auth/cms_fetch.h"
#include "commands/auth/session_commands.h"

namespace brisvale::auth {
namespace {

using testing::FixtureSite;
using testing::has_logged_header;
using testing::loaded_cookie;
using testing::logged_header;
using testing::reply;
using testing::set_cookies;
using testing::site;

// Each test starts and ends without a session through the base class, but the site's log outlives
// it, so every test needs script names of its own.
class CmsFetch : public testing::SessionTest {
protected:
    // Scripts /scripted/{name} and fetches it.
    Result<SortedJson, AuthError> fetch_scripted(const std::string& name, const SortedJson& spec,
                                                 const std::string& method = "GET",
                                                 std::optional<SortedJson> body = std::nullopt,
                                                 const CmsLimits& limits = {}) {
        // The script goes in before the request, under the same name that last_request later looks
        // up.
        site().script(name, spec);
        return fetch_cms({site().origin(), method, "/scripted/" + name, std::move(body)}, limits);
    }
    // Gives the newest logged request for a script. The log is searched by prefix, so a name that
    // begins another script's name would pick up that one's requests too. A missing request fails
    // the test softly, because an ASSERT can't stand in a function that returns a value.
    SortedJson last_request(const std::string& name) {
        auto all = site().requests("/scripted/" + name);
        EXPECT_FALSE(all.empty()) << name;
        return all.empty() ? SortedJson::object() : all.back();
    }
};

TEST_F(CmsFetch, SendsTheMethodTokenAsGivenWithOurUserAgent) {
    for (const char* method : {"get", "PATCH", "X-Thing", "DELETE"}) {
        // A fresh server for each method, as one takes a single connection. It also keeps the raw
        // bytes, which shows that "get" isn't turned into "GET" on the way.
        testing::OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        auto got = fetch_cms({server.origin(), method, "/launcher_api/x", std::nullopt});
        ASSERT_TRUE(got.ok()) << method << ": " << got.error().message();
        // Waits for the server thread to finish, so the head is complete before it is searched.
        std::string head = server.request();
        EXPECT_EQ(head.substr(0, head.find("\r\n")), std::string(method) + " /launcher_api/x HTTP/1.1");
        EXPECT_NE(head.find("\r\nUser-Agent: brisvale-launcher/0.1.17\r\n"), std::string::npos) << head;
        EXPECT_NE(head.find("\r\nAccept: */*\r\n"), std::string::npos) << head;
        EXPECT_EQ(head.find("Cookie:"), std::string::npos) << "no session is stored";
        EXPECT_EQ(head.find("Accept-Encoding"), std::string::npos);
    }
}

TEST_F(CmsFetch, RefusesAMethodThatIsNoTokenWithoutSendingAnything) {
    for (const char* method : {"", "GE T"}) {
        auto got = fetch_scripted("bad-method", reply(200, "{}"), method);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message(), "couldn't parse CMS response: invalid HTTP method");
    }
    // Both methods use the same script name, so one empty log covers the two of them.
    EXPECT_TRUE(site().requests("/scripted/bad-method").empty());
}

TEST_F(CmsFetch, RefusesAPathThatLeavesTheSiteWithoutSendingAnything) {
    site().script("offsite", reply(200, "{}"));
    for (std::string path :
         {std::string("scripted/offsite"), "@127.0.0.1:" + std::to_string(site().port()) + "/scripted/offsite"}) {
        auto got = fetch_cms({site().origin(), "GET", path, std::nullopt});
        ASSERT_FALSE(got.ok()) << path;
        EXPECT_EQ(got.error().kind, AuthErrorKind::Parse) << path;
    }
    EXPECT_TRUE(site().requests("/scripted/offsite").empty());
}

// One body to send and the exact text expected on the wire. An absent body is std::nullopt, which
// is different from a JSON value such as false.
struct BodyCase {
    const char* name;
    std::optional<SortedJson> body;
    const char* sent;  // nullptr: no body and no Content-Type
};

TEST_F(CmsFetch, WritesTheBodyCompactlyWithKeysSortedAtEveryLevel) {
    const BodyCase cases[] = {
        {"body-none", std::nullopt, nullptr},
        {"body-false", SortedJson(false), "false"},
        {"body-zero", SortedJson(0), "0"},
        {"body-empty-text", SortedJson(""), "\"\""},
        {"body-empty-list", SortedJson::array(), "[]"},
        {"body-sorted", SortedJson::parse(R"({"b":1,"a":{"z":[{"y":1,"x":"\u00e4\n"}],"c":null}})"),
         "{\"a\":{\"c\":null,\"z\":[{\"x\":\"\xC3\xA4\\n\",\"y\":1}]},\"b\":1}"},
    };
    for (const auto& c : cases) {
        // The scripted answer "null" is valid JSON, so a failure here comes from sending the body
        // and not from reading the reply.
        ASSERT_TRUE(fetch_scripted(c.name, reply(200, "null"), "POST", c.body).ok()) << c.name;
        auto sent = last_request(c.name);
        if (c.sent) {
            EXPECT_EQ(sent["body"], c.sent) << c.name;
            EXPECT_EQ(logged_header(sent, "Content-Type"), "application/json") << c.name;
        } else {
            EXPECT_EQ(sent["body"], "") << c.name;
            EXPECT_FALSE(has_logged_header(sent, "Content-Type")) << c.name;
        }
    }
}

TEST_F(CmsFetch, KeepsTheOrderOfTheArgumentOutOfTheSentBody) {
    // The page's ordered object reaches the gateway through the handler; check that path too.
    Json ordered = Json::object();
    // "zeta" goes in first, so a body that kept insertion order would begin with it. The
    // conversion to SortedJson is what puts "alpha" in front.
    ordered["zeta"] = 1;
    ordered["alpha"] = Json::object({{"b", 2}, {"a", 1}});
    ASSERT_TRUE(fetch_scripted("ordered-arg", reply(200, ""), "POST", SortedJson(ordered)).ok());
    EXPECT_EQ(last_request("ordered-arg")["body"], R"({"alpha":{"a":1,"b":2},"zeta":1})");
}

// One reply and what the fetch must make of it. A set `error` means failure with that text; with
// `error` null the fetch must succeed, and `result` is compared only when it is set.
struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    const char* result;  // compact JSON of the answer, or nullptr
    const char* error;   // display text, or nullptr
};

// Builds lists nested `depth` deep: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(CmsFetch, AnswersTheReplyValueOrItsFixedTexts) {
    const ReplyCase cases[] = {
        {"no-content", 204, "", "null", nullptr},
        {"empty-ok", 200, "", "null", nullptr},
        {"sorted-result", 200, R"( {"b":1,"a":[{"d":1,"c":2}],"b":3} )", R"({"a":[{"c":2,"d":1}],"b":3})", nullptr},
        {"big-numbers", 200, "[18446744073709551615,-9223372036854775808,1.5,18446744073709551616]",
         "[18446744073709551615,-9223372036854775808,1.5,1.8446744073709552e+19]", nullptr},
        {"line-feed", 200, "\n", nullptr, "couldn't parse CMS response: EOF while parsing a value at line 2 column 0"},
        {"html", 200, "<!DOCTYPE html><html></html>", nullptr,
         "couldn't parse CMS response: expected value at line 1 column 1"},
        {"trailing", 200, "{} {}", nullptr, "couldn't parse CMS response: trailing characters at line 1 column 4"},
        {"deep-127", 200, nested(127), nullptr, nullptr},
        {"deep-128", 200, nested(128), nullptr,
         "couldn't parse CMS response: recursion limit exceeded at line 1 column 128"},
        {"not-found", 404, "no such page", nullptr, "CMS returned 404: no such page"},
        {"server-error-empty", 500, "", nullptr, "CMS returned 500: "},
        {"unauthorized", 401, R"({"error":"unauthorized"})", nullptr, R"(CMS returned 401: {"error":"unauthorized"})"},
        {"redirect-status", 302, "moved", nullptr, "CMS returned 302: moved"},
    };
    for (const auto& c : cases) {
        auto got = fetch_scripted(c.name, reply(c.status, c.body));
        if (c.error) {
            ASSERT_FALSE(got.ok()) << c.name;
            EXPECT_EQ(got.error().message(), c.error) << c.name;
        } else {
            ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().message();
            // The 127-deep case has neither text: that it parses at all is the whole check.
            if (c.result) {
                EXPECT_EQ(got->dump(), c.result) << c.name;
            }
        }
    }
}

TEST_F(CmsFetch, ReadsAnInvalidUtf8BodyWithReplacementCharacters) {
    // The body is given in base64 because a JSON string can't carry the lone byte 0xFA, which is
    // not valid UTF-8.
    SortedJson spec = {{"status", 418}, {"bodyBase64", "YfpiYw=="}};  // "a\xFAbc"
    auto got = fetch_scripted("bad-utf8", spec);
    ASSERT_FALSE(got.ok());
    // The bad byte turns into U+FFFD, the bytes EF BF BD. The literal is split there because "b"
    // and "c" are hex digits and would be read as part of the \xBD escape.
    EXPECT_EQ(got.error().message(),
              "CMS returned 418: a\xEF\xBF\xBD"
              "bc");
}

TEST_F(CmsFetch, StoresTheReplysCookiePairsAndSendsThemNextTime) {
    // Only the part before the first semicolon is kept, and the later value of a repeated name
    // wins: a=1, b=2, a=3 ends as "a=3; b=2".
    auto set = set_cookies({"a=1; Path=/", "b=2", "a=3; HttpOnly"});
    ASSERT_TRUE(fetch_scripted("cookie-set", reply(200, "{}", set)).ok());
    EXPECT_EQ(loaded_cookie(), "a=3; b=2");
    EXPECT_TRUE(has_session_token()) << "a reply's cookie creates a memory-only session";

    // This reply sets no cookie, so the header on its request can only come from the session
    // stored by the one before.
    ASSERT_TRUE(fetch_scripted("cookie-sent", reply(200, "{}")).ok());
    EXPECT_EQ(logged_header(last_request("cookie-sent"), "Cookie"), "a=3; b=2");
}

// Reply cookies aren't merged into the stored text: after a reply that sets only XSRF-TOKEN, the
// earlier sid is gone.
TEST_F(CmsFetch, AReplySettingSomeCookiesReplacesTheWholeSession) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1; XSRF-TOKEN=o"), testing::site_origin(), false).ok());
    ASSERT_TRUE(fetch_scripted("partial", reply(200, "{}", set_cookies({"XSRF-TOKEN=n"}))).ok());
    EXPECT_EQ(loaded_cookie(), "XSRF-TOKEN=n");
}

// Max-Age=0 isn't acted on. The pair is kept with an empty value, so the session text becomes
// "sid=" and not an empty session.
TEST_F(CmsFetch, ADeletedCookieIsStoredAsItsEmptyPair) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    ASSERT_TRUE(fetch_scripted("deleted", reply(200, "{}", set_cookies({"sid=; Max-Age=0"}))).ok());
    EXPECT_EQ(loaded_cookie(), "sid=");
}

// A 401 by itself doesn't end the session. Its Set-Cookie headers are still taken in, even though
// the call returns an error both times.
TEST_F(CmsFetch, A401KeepsTheSessionUnlessItSetsANewCookie) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    auto plain = fetch_scripted("401-plain", reply(401, "nope"));
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().message(), "CMS returned 401: nope");
    EXPECT_EQ(loaded_cookie(), "sid=1");
    EXPECT_TRUE(has_session_token());

    auto rotated = fetch_scripted("401-cookie", reply(401, "", set_cookies({"sid=2"})));
    ASSERT_FALSE(rotated.ok());
    EXPECT_EQ(rotated.error().message(), "CMS returned 401: ");
    EXPECT_EQ(loaded_cookie(), "sid=2");
}

// "<html>" can't be parsed, so the call fails, yet the new cookie is there afterwards: storing it
// doesn't depend on a readable body.
TEST_F(CmsFetch, StoresACookieEvenWhenTheBodyIsUnusable) {
    auto got = fetch_scripted("cookie-html", reply(200, "<html>", set_cookies({"sid=9"})));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(loaded_cookie(), "sid=9");
}

TEST_F(CmsFetch, TheSameCookieSetAgainChangesNothing) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    // Without its Path attribute the new pair equals the stored "sid=1".
    ASSERT_TRUE(fetch_scripted("same", reply(200, "{}", set_cookies({"sid=1; Path=/"}))).ok());
    EXPECT_EQ(loaded_cookie(), "sid=1");
}

TEST_F(CmsFetch, AStoredCookieThatIsNoHeaderValueIsNotSent) {
    // Storing this text succeeds; it is refused only when a request is built from it. Sent as it
    // stands, the CR LF would end the Cookie line and start a second header.
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1\r\nX-Injected: yes"), testing::site_origin(), false).ok());
    auto got = fetch_scripted("injected", reply(200, "{}"));
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "couldn't reach CMS: builder error");
    EXPECT_TRUE(site().requests("/scripted/injected").empty());
}

TEST_F(CmsFetch, FollowsRedirectsAndTakesCookiesOfTheFinalReplyOnly) {
    // The hop sets a cookie of its own, so a client that gathered cookies along the way would end
    // up with hop=1 in the session.
    SortedJson hop = reply(302, "", set_cookies({"hop=1"}));
    hop["headers"].push_back(SortedJson::array({"Location", "/scripted/redirect-target"}));
    site().script("redirect-target", reply(200, R"({"arrived":true})", set_cookies({"final=2"})));
    auto got = fetch_scripted("redirect-start", hop);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->dump(), R"({"arrived":true})");
    EXPECT_EQ(loaded_cookie(), "final=2");
}

TEST_F(CmsFetch, ARedirectLoopIsANetworkError) {
    SortedJson loop = reply(302, "");
    // The script's Location is its own path, so every hop leads back to the same 302.
    loop["headers"].push_back(SortedJson::array({"Location", "/scripted/redirect-loop"}));
    auto got = fetch_scripted("redirect-loop", loop);
    ASSERT_FALSE(got.ok());
    // rfind with position 0 tests for a prefix; the address after the bracket is left out of the
    // comparison.
    EXPECT_EQ(got.error().message().rfind("couldn't reach CMS: error following redirect for url (", 0), 0u)
        << got.error().message();
}

TEST_F(CmsFetch, ARefusedConnectionIsANetworkErrorNamingTheAddress) {
    std::string origin = "http://127.0.0.1:" + std::to_string(testing::closed_port());
    // The base ends in a slash and the path begins with one. The address in the expected message
    // has just one slash between them.
    auto got = fetch_cms({origin + "/", "GET", "/launcher_api/news", std::nullopt});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(),
              "couldn't reach CMS: error sending request for url (" + origin + "/launcher_api/news)");

    // A huge path comes back cut, whichever step refuses it.
    for (std::size_t size : {std::size_t{2} << 20, std::size_t{10} << 20}) {
        const std::string path = "/" + std::string(size, 'q');
        auto huge = fetch_cms({origin, "GET", path, std::nullopt});
        ASSERT_FALSE(huge.ok());
        // The address is cut to its first 1024 bytes, but the count tells its full length: a
        // 22-byte origin and a path of 1 + 2097152 bytes give 2097175. The last two brackets close
        // "(cut" and "url (".
        const std::string cut_address =
            (origin + path).substr(0, 1024) + "\u2026(cut, " + std::to_string(origin.size() + path.size()) + " bytes))";
        EXPECT_TRUE(huge.error().message().ends_with(cut_address)) << huge.error().message().substr(0, 100);
        // Leaves room for the 1024 bytes kept plus the words around them, far below the megabytes
        // of the path.
        EXPECT_LT(huge.error().message().size(), 1200u);
    }
}

TEST_F(CmsFetch, AReplyThatNeverStartsEndsAsANetworkError) {
    SortedJson spec = reply(200, "{}");
    // Ten seconds against a limit of 700 ms, so the client gives up before any of the reply
    // arrives.
    spec["delayMs"] = 10000;
    auto got = fetch_scripted("slow-head", spec, "GET", std::nullopt, testing::short_limits());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(),
              "couldn't reach CMS: error sending request for url (" + site().origin() + "/scripted/slow-head)");
}

// Both failures happen after the status and headers have arrived, so they give the body error text
// and not the "couldn't reach CMS" one of a reply that never starts.
TEST_F(CmsFetch, ABodyThatStallsOrOverflowsEndsAsABodyError) {
    SortedJson stalled = reply(200, "{}", set_cookies({"sid=5"}));
    // The start of a list goes out, then the site stalls for far longer than the limit. The
    // headers, with sid=5, have arrived by then.
    stalled["bodyFirst"] = "[1,";
    stalled["stallMs"] = 10000;
    auto got = fetch_scripted("slow-body", stalled, "GET", std::nullopt, testing::short_limits());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message(), "couldn't parse CMS response: request or response body error");
    EXPECT_EQ(loaded_cookie(), "sid=5") << "the cookie step runs before a body failure";

    CmsLimits small;
    small.max_body = 1000;
    // The body is valid JSON of 5002 bytes, so only the limit of 1000 can make this fetch fail.
    auto big = fetch_scripted("big-body", reply(200, "[" + std::string(5000, ' ') + "]"), "GET", std::nullopt, small);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().message(), "couldn't parse CMS response: request or response body error");
}

// A redirect that ends on another site (another port here): that site's reply sets nothing of the
// session, and the cookie is not carried along.
TEST_F(CmsFetch, ARedirectToAnotherSiteNeitherGetsNorSetsTheSession) {
    ASSERT_TRUE(store_session_cookie(SecretString("sid=1"), testing::site_origin(), false).ok());
    FixtureSite& other = testing::other_site();
    other.script("foreign", reply(200, R"({"foreign":true})", set_cookies({"sid=foreign"})));
    SortedJson hop = reply(302, "");
    // A full address with the other site's port, which makes the hop lead to another origin.
    hop["headers"].push_back(SortedJson::array({"Location", other.scripted_base("foreign")}));
    auto got = fetch_scripted("to-foreign", hop);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(got->dump(), R"({"foreign":true})");
    EXPECT_EQ(loaded_cookie(), "sid=1") << "a reply from another origin changes nothing stored";
    auto at_other = other.requests("/scripted/foreign");
    // The request must have arrived for the missing Cookie header below to mean anything.
    ASSERT_EQ(at_other.size(), 1u);
    EXPECT_FALSE(has_logged_header(at_other[0], "Cookie"));
}

// The cookie a site set goes back to that site alone, whatever origin a call names.
TEST_F(CmsFetch, TheCookieGoesOnlyToTheSiteThatSetIt) {
    ASSERT_TRUE(fetch_scripted("set-here", reply(200, "{}", set_cookies({"sid=here"}))).ok());
    FixtureSite& other = testing::other_site();
    other.script("elsewhere", reply(200, "{}"));
    // The other site is tried with and without a trailing slash, then the first site under the
    // name localhost. Only the other site has a script for this path, so the localhost call's own
    // result isn't checked, just what the first site logged.
    for (const std::string& base :
         {other.origin(), other.origin() + "/", "http://localhost:" + std::to_string(site().port())}) {
        auto got = fetch_cms({base, "GET", "/scripted/elsewhere", std::nullopt});
        if (base.starts_with(other.origin())) {
            ASSERT_TRUE(got.ok()) << base << ": " << got.error().message();
            EXPECT_FALSE(has_logged_header(other.requests("/scripted/elsewhere").back(), "Cookie")) << base;
        }
    }
    // "localhost" names the same server under another origin: it is not sent there either.
    for (const auto& request : site().requests("/scripted/elsewhere"))
        EXPECT_FALSE(has_logged_header(request, "Cookie"));
    // The session was there all through the calls above, and the fetch below shows it still goes
    // to its own site. The missing headers are therefore not due to a lost cookie.
    EXPECT_EQ(loaded_cookie(), "sid=here");
    ASSERT_TRUE(fetch_scripted("back-here", reply(200, "{}")).ok());
    EXPECT_EQ(logged_header(last_request("back-here"), "Cookie"), "sid=here");
}

}  // namespace
}  // namespace brisvale::auth
