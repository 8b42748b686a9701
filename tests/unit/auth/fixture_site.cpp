/*
 * Runs the servers that the tests talk to: a Node child process with scripted replies, and small
 * in-process sockets for cases that need raw bytes or silence. The Node site reports its port on
 * standard output, and from then on it is steered and read through HTTP control calls under
 * /__fixture. The in-process servers listen before their thread starts, so their origin can be
 * used once the constructor returns. Their destructors shut the listening socket down, join the
 * thread and only then close the socket.
 */
#include "fixture_site.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace brisvale::auth::testing {
namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning any number other
// than the bytes offered would abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// A control call to the fixture with plain libcurl (independent of the client under test).
std::string control_call(const std::string& method, const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // "*" turns proxies off for every host, so these calls reach loopback even if proxy variables
    // are set.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl doesn't copy this text, so `body` must live until the transfer is done. The option
    // alone would make the request a POST; the custom method set above keeps it a PUT.
    if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Only a failed transfer throws. An HTTP error status comes back as an ordinary reply.
    if (rc != CURLE_OK) throw std::runtime_error(std::string("fixture control call failed: ") + curl_easy_strerror(rc));
    return reply;
}

// A socket listening on a free loopback port, which it gives in `port`.
int listen_on_loopback(int backlog, int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

FixtureSite::FixtureSite() {
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    // The child must not keep a write end of its own input pipe, or it would never see that input
    // close.
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    std::string server = std::string(BRISVALE_FIXTURE_SITE_DIR) + "/server.mjs";
    const char* argv[] = {"node", server.c_str(), "--port", "0", "--exit-on-stdin-close", nullptr};
    int rc = posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in_pipe[0]);
    // With this copy closed, the child holds the write end, so if it dies before reporting, the
    // read below ends instead of waiting forever.
    close(out_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        throw std::runtime_error(std::string("cannot start node: ") + std::strerror(rc));
    }
    // Stays open for the life of the object: its closing is the sign for the server to exit, which
    // also works when the test process dies without running destructors.
    stdin_fd_ = in_pipe[1];
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
    close(out_pipe[0]);
    // Parsing without exceptions turns an empty or broken line into a discarded value, so the
    // error below can quote what was read. A good line looks like {"port":40123}.
    auto parsed = SortedJson::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("port")) {
        throw std::runtime_error("fixture site did not report its port: " + line);
    }
    port_ = parsed["port"].get<int>();
}

FixtureSite::~FixtureSite() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Collects the exit status so that no zombie process remains.
        waitpid(pid_, &status, 0);
    }
}

void FixtureSite::script(const std::string& name, const SortedJson& spec) const {
    control_call("PUT", origin() + "/__fixture/scripts/" + name, spec.dump());
}

void FixtureSite::hold(const std::string& path, int count) const {
    control_call("PUT", origin() + "/__fixture/holds", SortedJson{{"path", path}, {"count", count}}.dump());
}

int FixtureSite::sessions_of(const std::string& username) const {
    auto sessions = SortedJson::parse(control_call("GET", origin() + "/__fixture/sessions", "")).at("sessions");
    // An account the site doesn't list has no open sessions, hence 0.
    return sessions.contains(username) ? sessions.at(username).get<int>() : 0;
}

SortedJson FixtureSite::requests(const std::string& prefix) const {
    // The prefix goes into the query unescaped, so it must hold only characters that may stand
    // there.
    std::string reply = control_call("GET", origin() + "/__fixture/requests?path=" + prefix, "");
    return SortedJson::parse(reply).at("requests");
}

// A header that is present but empty gives "" just as a missing one does; has_logged_header tells
// them apart.
std::string logged_header(const SortedJson& request, const std::string& name) {
    for (const auto& h : request.at("headers")) {
        if (strcasecmp(h[0].get<std::string>().c_str(), name.c_str()) == 0) return h[1].get<std::string>();
    }
    return "";
}

bool has_logged_header(const SortedJson& request, const std::string& name) {
    for (const auto& h : request.at("headers")) {
        if (strcasecmp(h[0].get<std::string>().c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

OneShotServer::OneShotServer(std::string reply) : reply_(std::move(reply)) {
    listen_fd_ = listen_on_loopback(1, port_);
    thread_ = std::thread([this] {
        int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) return;
        char buf[4096];
        // Reads until the blank line that ends the head, which may take several reads, or until
        // the client closes or fails.
        while (received_.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            received_.append(buf, static_cast<size_t>(n));
        }
        (void)!write(fd, reply_.data(), reply_.size());
        close(fd);
    });
}

OneShotServer::~OneShotServer() {
    // Wakes a thread still waiting in accept when no client ever came; without it the join would
    // hang.
    if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

std::string OneShotServer::request() {
    // received_ has no lock: the join is what makes it fit to read here. This blocks until a
    // client has been served, and a second call returns the same text at once.
    if (thread_.joinable()) thread_.join();
    return received_;
}

SilentSite::SilentSite() {
    listen_fd_ = listen_on_loopback(16, port_);
    // Until the listening socket is shut down, which ends accept with an error.
    thread_ = std::thread([this] {
        for (int fd; (fd = accept(listen_fd_, nullptr, nullptr)) >= 0;) {
            // connections() may be called from the test while this thread is still adding sockets.
            std::lock_guard lock(mutex_);
            taken_.push_back(fd);
        }
    });
}

std::size_t SilentSite::connections() const {
    std::lock_guard lock(mutex_);
    return taken_.size();
}

SilentSite::~SilentSite() {
    if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
    // The thread has been joined, so taken_ needs no lock here. Closing these sockets is what ends
    // the requests still waiting on them.
    for (int fd : taken_) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

// Binding to port 0 makes the system pick a free port. The socket never listens and is closed
// before the number is returned.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace brisvale::auth::testing
