#pragma once
// The Node fixture web site (tests/fixture-site) started for one test process, plus its control
// calls: scripting a reply and reading the requests it received.
#include <sys/types.h>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/json.h"

namespace brisvale::auth::testing {

class FixtureSite {
public:
    FixtureSite();  // throws std::runtime_error when node cannot be started
    ~FixtureSite();
    FixtureSite(const FixtureSite&) = delete;
    FixtureSite& operator=(const FixtureSite&) = delete;

    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Scripts the reply of /scripted/{name}: {status, headers: [[n, v]], body | bodyBase64, delayMs, stallMs,
    // held}; requests a held script kept waiting then answer as this one says.
    void script(const std::string& name, const SortedJson& spec) const;
    // Holds the replies of the next `count` requests to exactly `path`, which act at once; 0 sends
    // the replies held.
    void hold(const std::string& path, int count) const;
    // The sessions open on the site for that account.
    int sessions_of(const std::string& username) const;
    // The requests received whose path starts with `prefix`, oldest first.
    SortedJson requests(const std::string& prefix) const;
    // Shortcut: origin + "/scripted/" + name.
    std::string scripted_base(const std::string& name) const { return origin() + "/scripted/" + name; }

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

// The value of the first header of that name (ASCII case ignored) in a logged request, or "".
std::string logged_header(const SortedJson& request, const std::string& name);
bool has_logged_header(const SortedJson& request, const std::string& name);

// A loopback server for one request whose method the fixture site's HTTP parser would refuse
// (lower-case or unknown tokens): it records the raw request head and answers `reply`.
class OneShotServer {
public:
    explicit OneShotServer(std::string reply);
    ~OneShotServer();
    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The request head as received (waits for the connection to end).
    std::string request();

private:
    int listen_fd_ = -1;
    int port_ = 0;
    std::string reply_;
    std::string received_;
    std::thread thread_;
};

// A loopback site that takes every connection and never answers: requests wait until it goes,
// and then fail (their connections are closed).
class SilentSite {
public:
    SilentSite();
    ~SilentSite();
    SilentSite(const SilentSite&) = delete;
    SilentSite& operator=(const SilentSite&) = delete;
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The connections it has taken so far.
    std::size_t connections() const;

private:
    int listen_fd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<int> taken_;  // the connections taken, each kept open without a byte of answer
    std::thread thread_;
};

// A loopback port on which nothing listens (connections are refused).
int closed_port();

}  // namespace brisvale::auth::testing
