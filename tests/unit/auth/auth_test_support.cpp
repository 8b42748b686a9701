/*
 * Gives the session and web API tests their shared sites, time limits and reply builders, along
 * with ways to look at session state from outside. A test scripts a reply on one of two lazily
 * started sites, runs the client, then compares the site's request log and the cookie held in
 * memory or in the credential store. The sites live as long as the process, so their request logs
 * carry over from test to test.
 */
#include "auth_test_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace brisvale::auth::testing {

FixtureSite& site() {
    static FixtureSite instance;
    return instance;
}

FixtureSite& other_site() {
    static FixtureSite instance;
    return instance;
}

std::string site_origin() { return site().origin(); }

void drop_proxy_variables() {
    for (const char* name :
         {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "http_proxy", "https_proxy", "all_proxy", "no_proxy"}) {
        unsetenv(name);
    }
}

CmsLimits short_limits() {
    CmsLimits limits;
    limits.total = std::chrono::milliseconds(700);
    limits.stall = std::chrono::milliseconds(700);
    return limits;
}

std::string loaded_cookie() {
    auto cookie = load_session_cookie();
    return cookie ? std::string(cookie->cookie.view()) : std::string("<none>");
}

std::string stored_text() {
    auto entry = session_cookie_entry();
    if (!entry) return "<no entry>";
    auto secret = entry->get_password();
    return secret ? std::string(secret->view()) : std::string("<none>");
}

int run_as_another_process(const char* action, const std::string& cookie) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.push_back(std::string("BRISVALE_KEYRING_CHILD=") + action);
    env_text.push_back("BRISVALE_KEYRING_COOKIE=" + cookie);
    // The pointers are taken only once env_text has stopped growing, since a reallocation would
    // move the strings and leave envp dangling.
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same value as a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t requests_to(const std::string& prefix) { return site().requests(prefix).size(); }

// Take `seen` before the action that should cause the request. With seen = 2, the loop ends as
// soon as the log holds 3 matching entries.
void wait_for_request(const std::string& prefix, std::size_t seen) {
    for (int i = 0; i < 500 && requests_to(prefix) <= seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(requests_to(prefix), seen) << "no request to " << prefix;
}

http::ResponseHead head_with(std::initializer_list<std::pair<const char*, const char*>> headers) {
    http::ResponseHead head;
    head.status = 200;
    for (const auto& [name, value] : headers) head.headers.emplace_back(name, value);
    return head;
}

SortedJson set_cookies(std::initializer_list<const char*> values) {
    SortedJson out = SortedJson::array();
    for (const char* v : values) out.push_back(SortedJson::array({"Set-Cookie", v}));
    return out;
}

SortedJson reply(int status, const std::string& body, SortedJson headers) {
    return {{"status", status}, {"body", body}, {"headers", std::move(headers)}};
}

}  // namespace brisvale::auth::testing
