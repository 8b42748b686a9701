#pragma once
// A small HTTP client over libcurl for the launcher's downloads and web API calls. Each command
// builds its own client; one client may serve several sequential or concurrent requests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace brisvale::http {

struct ClientOptions {
    std::string user_agent;
    std::chrono::milliseconds connect_timeout{15000};
    // A reply that delivers no byte for this long is given up (Stalled). Zero: never.
    std::chrono::milliseconds stall_timeout{30000};
    // Whole-request limit. Zero: none.
    std::chrono::milliseconds total_timeout{0};
    // Bytes a second. Above zero (with a total_timeout), the whole-request limit grows with the
    // reply's size by the time that size takes at this rate: the length the reply announces, or
    // the bytes received so far when it announces none. A large download then has time to end,
    // while a trickle ends soon after total_timeout.
    std::uint64_t total_timeout_bytes_per_second = 0;
    // false: neither the system's proxy settings nor proxy variables are used.
    bool use_proxy = false;
    // Largest body `fetch` accepts. Zero: no limit.
    std::size_t max_body = 0;
    long max_redirects = 10;
};

using Headers = std::vector<std::pair<std::string, std::string>>;  // names as received

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::optional<std::string> body;
};

struct ResponseHead {
    long status = 0;
    Headers headers;  // of the final reply only (after redirects)
    std::string final_url;

    // First header of that name, compared ignoring ASCII case.
    std::optional<std::string> header(std::string_view name) const;
    // Every header of that name (Set-Cookie), in order.
    std::vector<std::string> headers_named(std::string_view name) const;
};

struct Response {
    ResponseHead head;
    std::string body;
};

struct TransferError {
    enum class Kind {
        InvalidUrl,  // not parseable, or a scheme other than http / https
        Connect,     // resolve or connect failed, or the connect time-out passed
        Timeout,     // the whole-request limit (grown with the reply's size) passed
        Stalled,     // no byte for the stall time-out
        Aborted,     // a callback asked to stop (cancel)
        TooLarge,    // body over max_body
        Redirect,    // too many redirects, or a redirect to another scheme
        Body,        // the connection broke while the body was read
        Other,
    };
    Kind kind;
    std::string message;  // libcurl's description, for error texts
};

// Streaming callbacks. Returning false stops the transfer with Kind::Aborted.
struct StreamCallbacks {
    // Once, when the final reply's head is known (before any body byte).
    std::function<bool(const ResponseHead&)> on_head;
    // For each received piece of the body.
    std::function<bool(std::span<const char>)> on_chunk;
    // Polled about every 100 ms, also while nothing arrives: lets a cancel act during a stall.
    std::function<bool()> keep_going;
};

class Client {
public:
    explicit Client(ClientOptions options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Streams the body through callbacks; answers the final head once the body has ended.
    Result<ResponseHead, TransferError> stream(const Request& request, const StreamCallbacks& callbacks) const;
    // Reads the whole body into memory (bounded by max_body).
    Result<Response, TransferError> fetch(const Request& request) const;

    const ClientOptions& options() const { return options_; }

private:
    ClientOptions options_;
};

}  // namespace brisvale::http
