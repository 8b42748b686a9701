#pragma once
// A loopback HTTP/1.1 file server for tests: serves files from memory (or a folder), honours
// single byte ranges, and injects faults per path (a status, a cut body, a stall, wrong bytes, an
// ignored or misplaced range, a redirect, a slow body, no Content-Length, a connection closed
// before any reply), one after another when a path is given a sequence of them. It records every
// request, the replies it has finished and the highest number of requests it served at once. One
// thread per connection; listens on 127.0.0.1 only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brisvale::test {

struct Fault {
    // Answer with this status (and `body_override` or an empty body) instead of the file.
    std::optional<int> status = std::nullopt;
    // Send the full Content-Length but close the connection after this many body bytes.
    std::optional<std::uint64_t> cut_after = std::nullopt;
    // Send this many body bytes, then hold the connection silent until the server stops
    // (or `release_stalls` is called).
    std::optional<std::uint64_t> stall_after = std::nullopt;
    // Serve these bytes instead of the file's (a lying mirror).
    std::optional<std::string> body_override = std::nullopt;
    // Answer 200 with the whole file even to a ranged request.
    bool ignore_range = false;
    // Answer a ranged request with 206 starting at this offset instead of the one asked for.
    std::optional<std::uint64_t> range_start_override = std::nullopt;
    // Answer 302 with this Location: a full address, or a path on this mirror ("/other").
    std::optional<std::string> redirect_to = std::nullopt;
    // Extra reply headers ("Content-Range" here replaces the mirror's own).
    std::vector<std::pair<std::string, std::string>> headers{};
    // Send no Content-Length: the body ends when the connection closes.
    bool no_content_length = false;
    // Close the connection without sending any reply (the client gets no head at all).
    bool close_without_reply = false;
    // Slow body: send `chunk_size` bytes, then wait `chunk_delay`.
    std::size_t chunk_size = 64 * 1024;
    std::chrono::milliseconds chunk_delay{0};
    // How many requests the fault applies to; afterwards the path is served normally. -1: all.
    int times = -1;
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent, with any query
    std::string path;    // decoded, without the leading '/' and the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First header of that name, ignoring ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

class TestMirror {
public:
    // Starts listening on 127.0.0.1; port 0 picks a free one.
    explicit TestMirror(std::uint16_t port = 0);
    // Stops: closes every connection and releases stalled replies.
    ~TestMirror();
    TestMirror(const TestMirror&) = delete;
    TestMirror& operator=(const TestMirror&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>/<path>"
    std::string url(std::string_view path) const;

    void set_file(const std::string& path, std::string bytes);
    void remove_file(const std::string& path);
    // Files not set in memory are looked up under this folder.
    void serve_folder(const std::filesystem::path& root);

    void set_fault(const std::string& path, Fault fault);
    // Faults taken one after another: each serves its `times` requests (a `times` of -1 stays for
    // good), then the next one takes over; after the last the path is served normally.
    void set_faults(const std::string& path, std::vector<Fault> faults);
    void clear_fault(const std::string& path);
    // Lets every stalled reply go on (it then closes its connection).
    void release_stalls();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_for(const std::string& path) const;
    // Replies sent to their end (or cut, or refused) and their connections closed.
    std::size_t finished_replies() const;
    std::size_t max_concurrent() const;

    // Stops serving (also done by the destructor).
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace brisvale::test
