#pragma once
// Common ground of the session and web API tests: one fixture site per test process, a clean
// session before each test, and short limits for the tests of slow replies.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "commands/auth/cms_fetch.h"
#include "commands/auth/session_cookie_store.h"
#include "fixture_site.h"

namespace brisvale::auth::testing {

// Started on first use, stopped when the process ends.
FixtureSite& site();
// A second site on another port (another origin), started on first use.
FixtureSite& other_site();
// The origin text of site() as the session store keeps it ("http://127.0.0.1:{port}").
std::string site_origin();

// Proxy variables would send loopback requests elsewhere; none of the tests wants them.
void drop_proxy_variables();

// Limits short enough for a test of a reply that never completes.
CmsLimits short_limits();

// The text of the cookie a load gives now, or "<none>".
std::string loaded_cookie();
// The text of the cookie in the credential store now, "<none>" when it holds none, or "<no entry>".
std::string stored_text();

// Runs this test binary again as another run of the launcher (the keyring suite's child actions,
// see keyring_main.cpp) and gives its exit status.
int run_as_another_process(const char* action, const std::string& cookie);

// The number of requests site() has received whose path starts with `prefix`.
std::size_t requests_to(const std::string& prefix);

// Waits (up to 5 s) until site() has received more than `seen` requests whose path starts with
// `prefix`; a failed assertion when none arrives.
void wait_for_request(const std::string& prefix, std::size_t seen);

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_cookie_cache();
        ASSERT_TRUE(delete_stored_cookie().ok());
    }
    void TearDown() override {
        clear_cookie_cache();
        EXPECT_TRUE(delete_stored_cookie().ok());
    }
};

// A header list as a reply would carry it.
http::ResponseHead head_with(std::initializer_list<std::pair<const char*, const char*>> headers);

// Set-Cookie headers for a scripted reply.
SortedJson set_cookies(std::initializer_list<const char*> values);

// A reply for FixtureSite::script: its status, body and headers.
SortedJson reply(int status, const std::string& body, SortedJson headers = SortedJson::array());

}  // namespace brisvale::auth::testing
