/*
 * Runs a small HTTP server on the loopback address that answers from memory or from a folder and
 * can be told to misbehave for a given path. One acceptor thread starts a worker for each
 * connection; the worker reads a single request, records it, sends one reply and closes. They all
 * share State, whose mutex guards the files, faults, records and open descriptors, and whose
 * condition variable ends pauses and stalls. Stopping sets the flag, shuts the sockets down and
 * joins the acceptor before the workers.
 */
#include "support/test_mirror.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace brisvale::test {
namespace {

// Header names compare without regard to case. The casts matter because tolower is undefined for
// negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Brings paths to the one form used as key for files, faults and recorded requests: "/a/b",
// "//a/b" and "a/b" all become "a/b".
std::string normalise(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(path);
}

// "a%20b" becomes "a b". An escape that is cut short or not hexadecimal is copied as it stands,
// and "+" is not turned into a blank.
std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // A fault may ask for a status not listed here; the status line still needs some words.
        default: return "Status";
    }
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has gone
// away into a failed call rather than a SIGPIPE that would end the test process.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A file's bytes: from memory, or read from disk piece by piece.
struct Body {
    // Shared with the table of files, so a reply under way keeps its bytes when set_file or
    // remove_file changes the entry.
    std::shared_ptr<const std::string> memory;
    std::filesystem::path file;
    std::uint64_t size = 0;

    bool read(std::uint64_t offset, std::size_t length, std::string& out) const {
        if (memory) {
            out.assign(*memory, static_cast<std::size_t>(offset), length);
            return true;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        in.seekg(static_cast<std::streamoff>(offset));
        out.resize(length);
        in.read(out.data(), static_cast<std::streamsize>(length));
        // A file that has become shorter since its size was taken gives a short read, and reply
        // then ends the connection.
        return static_cast<std::size_t>(in.gcount()) == length;
    }
};

struct Range {
    std::uint64_t first;
    std::uint64_t last;  // inclusive
};

// A single "bytes=" range resolved against `size`; nullopt when absent or not of the single form
// (then the whole file is served). `unsatisfiable` is set when it starts at or past the end.
std::optional<Range> parse_range(const std::optional<std::string>& header, std::uint64_t size, bool& unsatisfiable) {
    unsatisfiable = false;
    if (!header) return std::nullopt;
    std::string_view h = trim(*header);
    if (h.substr(0, 6) != "bytes=" || h.find(',') != std::string_view::npos) return std::nullopt;
    h.remove_prefix(6);
    auto dash = h.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto first_text = std::string(trim(h.substr(0, dash)));
    auto last_text = std::string(trim(h.substr(dash + 1)));
    try {
        // The suffix form asks for the last n bytes: "bytes=-500" of 2000 gives 1500 to 1999, and
        // of 300 it is cut to the whole file, 0 to 299.
        if (first_text.empty()) {
            if (last_text.empty()) return std::nullopt;
            std::uint64_t n = std::stoull(last_text);
            if (n == 0) {
                unsatisfiable = true;
                return std::nullopt;
            }
            n = std::min(n, size);
            return Range{size - n, size - 1};
        }
        std::uint64_t first = std::stoull(first_text);
        // With 1000 bytes, "bytes=999-" is the last byte and "bytes=1000-" is past the end. An
        // empty file always stops here too, so size - 1 below cannot wrap around.
        if (first >= size) {
            unsatisfiable = true;
            return std::nullopt;
        }
        // An open or too distant end is cut to the last byte: both "bytes=900-" and
        // "bytes=900-5000" of 1000 bytes give 900 to 999.
        std::uint64_t last = last_text.empty() ? size - 1 : std::min<std::uint64_t>(std::stoull(last_text), size - 1);
        if (last < first) return std::nullopt;
        return Range{first, last};
    } catch (const std::exception&) {
        // stoull throws on text without a leading number and on overflow; such a header counts as
        // absent.
        return std::nullopt;
    }
}

}  // namespace

// The first header of that name wins when a request repeats it.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (iequals(k, name)) return v;
    }
    return std::nullopt;
}

// The threads hold a plain pointer to this state, which stays valid because stop(), also run by
// the destructor, joins them before the state is released.
struct TestMirror::State {
    int listen_fd = -1;
    std::uint16_t port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // A counter rather than a flag: each reply remembers the value it started with, so a release
    // ends the stalls of replies already begun and leaves later ones to stall.
    std::uint64_t release_generation = 0;
    std::map<std::string, std::shared_ptr<const std::string>> files;
    std::optional<std::filesystem::path> folder;
    std::map<std::string, std::deque<Fault>> faults;
    std::vector<RecordedRequest> requests;
    // The connections being served, kept so that stop() can wake workers blocked in recv or send.
    std::set<int> open_fds;
    std::list<std::thread> workers;
    // Counts requests read in full and still being answered, not connections merely open.
    std::size_t active = 0;
    std::size_t max_active = 0;
    std::size_t finished = 0;

    void accept_loop();
    void serve(int fd);
    bool reply(int fd, const RecordedRequest& request);
    // Waits `delay` or until the server stops; false when stopping.
    bool pause(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, delay, [&] { return stopping; });
    }
};

TestMirror::TestMirror(std::uint16_t port) : state_(std::make_shared<State>()) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("test mirror: socket failed");
    // Lets a fixed port be bound again while connections of an earlier run still linger in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
        ::close(fd);
        throw std::runtime_error("test mirror: cannot listen on 127.0.0.1");
    }
    // With port 0 the system picks a free port, which only the bound socket can tell.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    state_->listen_fd = fd;
    state_->port = ntohs(addr.sin_port);
    // Started last, since the new thread reads listen_fd without the lock. The socket listens
    // already, so a client may connect as soon as the constructor returns.
    state_->acceptor = std::thread([s = state_.get()] { s->accept_loop(); });
}

TestMirror::~TestMirror() { stop(); }

void TestMirror::stop() {
    std::list<std::thread> workers;
    {
        std::lock_guard lock(state_->mutex);
        // Makes a later call do nothing, such as the destructor's after an explicit stop(); the
        // descriptors must not be closed twice.
        if (state_->stopping) return;
        state_->stopping = true;
        // Shutting a socket down wakes a thread blocked on it.
        ::shutdown(state_->listen_fd, SHUT_RDWR);
        // A worker takes its descriptor out of this set and closes it under the same mutex, so no
        // number here can already belong to another file.
        for (int fd : state_->open_fds) ::shutdown(fd, SHUT_RDWR);
    }
    state_->wake.notify_all();
    // The acceptor is the only thread that adds workers, so once it has ended the list is
    // complete.
    if (state_->acceptor.joinable()) state_->acceptor.join();
    {
        std::lock_guard lock(state_->mutex);
        // The threads are moved out and joined without the lock, because each worker needs the
        // mutex to finish.
        workers.swap(state_->workers);
    }
    for (auto& t : workers) t.join();
    ::close(state_->listen_fd);
}

std::uint16_t TestMirror::port() const { return state_->port; }

std::string TestMirror::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/" + normalise(path);
}

void TestMirror::set_file(const std::string& path, std::string bytes) {
    std::lock_guard lock(state_->mutex);
    state_->files[normalise(path)] = std::make_shared<const std::string>(std::move(bytes));
}

void TestMirror::remove_file(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    state_->files.erase(normalise(path));
}

void TestMirror::serve_folder(const std::filesystem::path& root) {
    std::lock_guard lock(state_->mutex);
    state_->folder = root;
}

void TestMirror::set_fault(const std::string& path, Fault fault) { set_faults(path, {std::move(fault)}); }

void TestMirror::set_faults(const std::string& path, std::vector<Fault> faults) {
    std::lock_guard lock(state_->mutex);
    // Replaces whatever is left of the path's earlier queue rather than adding to it.
    state_->faults[normalise(path)] = std::deque<Fault>(faults.begin(), faults.end());
}

void TestMirror::clear_fault(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    state_->faults.erase(normalise(path));
}

void TestMirror::release_stalls() {
    {
        std::lock_guard lock(state_->mutex);
        // Changed under the mutex, so a reply cannot miss it between testing its condition and
        // going to sleep.
        ++state_->release_generation;
    }
    state_->wake.notify_all();
}

std::vector<RecordedRequest> TestMirror::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordedRequest> TestMirror::requests_for(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : state_->requests) {
        if (r.path == normalise(path)) out.push_back(r);
    }
    return out;
}

std::size_t TestMirror::finished_replies() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

std::size_t TestMirror::max_concurrent() const {
    std::lock_guard lock(state_->mutex);
    return state_->max_active;
}

void TestMirror::State::accept_loop() {
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex);
        if (stopping) {
            // A connection accepted just as the server stops gets no worker, so it is closed here.
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        open_fds.insert(fd);
        // The descriptor is entered before its worker starts, and the worker needs the mutex held
        // here to remove it, so the removal cannot come first. Threads that have ended stay in the
        // list until stop() joins them.
        workers.emplace_back([this, fd] { serve(fd); });
    }
}

void TestMirror::State::serve(int fd) {
    std::string buffer;
    char chunk[16 * 1024];
    std::size_t head_end = std::string::npos;
    // The head may arrive in several pieces, so the search is repeated after each one. If the
    // client closes early, or about 64 KiB hold no blank line, head_end stays npos and the
    // connection closes with nothing recorded.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos && buffer.size() < 64 * 1024) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (head_end != std::string::npos) {
        RecordedRequest request;
        std::string_view head(buffer.data(), head_end);
        auto line_end = head.find("\r\n");
        std::string_view request_line = head.substr(0, line_end);
        auto sp1 = request_line.find(' ');
        auto sp2 = request_line.find(' ', sp1 == std::string_view::npos ? 0 : sp1 + 1);
        if (sp1 != std::string_view::npos && sp2 != std::string_view::npos) {
            request.method = std::string(request_line.substr(0, sp1));
            request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
            std::string_view path = request.target;
            // The query is cut off before decoding, so an encoded question mark stays part of the
            // name: "/a%3Fb?x=1" gives "a?b".
            path = path.substr(0, path.find('?'));
            request.path = normalise(percent_decode(path));
        }
        std::size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
        while (pos < head.size()) {
            auto next = head.find("\r\n", pos);
            if (next == std::string_view::npos) next = head.size();
            std::string_view line = head.substr(pos, next - pos);
            auto colon = line.find(':');
            if (colon != std::string_view::npos) {
                request.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
            }
            pos = next + 2;
        }
        std::size_t content_length = 0;
        if (auto cl = request.header("Content-Length")) content_length = std::stoul(*cl);
        // The last recv may have brought bytes beyond the blank line; they are the start of the
        // body, and the loop fetches the rest.
        request.body = buffer.substr(head_end + 4);
        while (request.body.size() < content_length) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            request.body.append(chunk, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex);
            // Recorded before the first byte of the reply, so a client that has seen any of the
            // answer finds its request in requests().
            requests.push_back(request);
            max_active = std::max(max_active, ++active);
        }
        // The result is not needed: whether the reply was whole or cut short, the connection is
        // closed next.
        reply(fd, request);
        {
            std::lock_guard lock(mutex);
            --active;
        }
    }
    std::lock_guard lock(mutex);
    open_fds.erase(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    // Replies cut short and connections closed without one count as well; only a connection that
    // never sent a whole head does not.
    if (head_end != std::string::npos) ++finished;
}

// Picks the fault and the content under the lock, then sends without it, so a slow or stalled
// reply does not hold up other requests. The result is true only when everything the head promised
// was sent.
bool TestMirror::State::reply(int fd, const RecordedRequest& request) {
    std::optional<Fault> fault;
    std::optional<Body> body;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex);
        // Read before anything is sent, so a release made once the client sees part of the body
        // ends the stall even if this thread is not waiting yet.
        generation = release_generation;
        auto f = faults.find(request.path);
        if (f != faults.end()) {
            auto& queue = f->second;
            while (!queue.empty() && queue.front().times == 0) queue.pop_front();
            if (!queue.empty()) {
                // Copied first, since the entry may be removed on the next line. With times 2 the
                // count goes to 1, then to 0 and the entry leaves, so the third request meets the
                // next fault or none; a negative count is never used up.
                fault = queue.front();
                if (queue.front().times > 0 && --queue.front().times == 0) queue.pop_front();
            }
        }
        // Bytes set in memory win over a file of the same path in the folder.
        auto file = files.find(request.path);
        if (file != files.end()) {
            body = Body{file->second, {}, file->second->size()};
        } else if (folder && request.path.find("..") == std::string::npos) {
            std::error_code ec;
            auto full = *folder / request.path;
            if (std::filesystem::is_regular_file(full, ec))
                body = Body{nullptr, full, std::filesystem::file_size(full, ec)};
        }
    }
    const Fault plain;
    const Fault& f = fault ? *fault : plain;
    if (f.close_without_reply) return false;

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::uint64_t first = 0;
    std::uint64_t length = 0;

    // A redirect takes precedence over a status and a replacement body. A location such as
    // "/b.bin" is completed with this mirror's own address and port, which a test need not know
    // beforehand.
    if (f.redirect_to) {
        status = 302;
        std::string location = *f.redirect_to;
        if (!location.empty() && location.front() == '/') {
            location = "http://127.0.0.1:" + std::to_string(port) + location;
        }
        headers.emplace_back("Location", location);
        body.reset();
    } else if (f.status) {
        // The file's content is dropped for a forced status; the reply has a body only if
        // body_override supplies one below.
        status = *f.status;
        body.reset();
    } else if (!body && !f.body_override) {
        status = 404;
        body = Body{std::make_shared<const std::string>("not found"), {}, 9};
    }
    if (f.body_override && !f.redirect_to) {
        body = Body{std::make_shared<const std::string>(*f.body_override), {}, f.body_override->size()};
    }

    // Ranges apply only to an ordinary 200 reply; error bodies are sent whole.
    if (status == 200 && body) {
        headers.emplace_back("Accept-Ranges", "bytes");
        length = body->size;
        bool unsatisfiable = false;
        auto range = f.ignore_range ? std::nullopt : parse_range(request.header("Range"), body->size, unsatisfiable);
        if (unsatisfiable && !f.ignore_range) {
            status = 416;
            headers.emplace_back("Content-Range", "bytes */" + std::to_string(body->size));
            length = 0;
        } else if (range) {
            status = 206;
            // The override starts the reply elsewhere than asked, with a head that says so: for
            // 500 to 999 of 1000 bytes and an override of 200, the reply is 200 to 999, 800 bytes
            // long.
            first = f.range_start_override ? std::min(*f.range_start_override, body->size) : range->first;
            // Keeps the end from falling before a moved start: 0 to 499 with an override of 700
            // becomes the single byte 700.
            std::uint64_t last = std::max(first, range->last);
            if (last >= body->size) last = body->size - 1;
            length = body->size == 0 ? 0 : last - first + 1;
            headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                      std::to_string(body->size));
        }
    } else if (body) {
        length = body->size;
    }
    // Extra headers replace the mirror's own of the same name.
    for (const auto& [name, value] : f.headers) {
        std::erase_if(headers, [&](const auto& h) { return iequals(h.first, name); });
        // When a fault lists one name twice, the later value remains, since the earlier one was
        // just erased.
        headers.emplace_back(name, value);
    }

    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    // Without the length, a client can tell the end of the body only by the connection closing.
    if (!f.no_content_length) out += "Content-Length: " + std::to_string(length) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (!send_all(fd, out.data(), out.size())) return false;
    // HEAD gets the same head as GET, length included, and no body.
    if (request.method == "HEAD" || !body || length == 0) return true;

    std::uint64_t sent = 0;
    std::string piece;
    // At least one byte, as a step of zero would never move `sent` forward.
    const std::size_t step = std::max<std::size_t>(1, f.chunk_size);
    while (sent < length) {
        std::uint64_t limit = length;
        // The promised length is left alone: with 1000 bytes, steps of 400 and a cut after 500,
        // pieces of 400 and 100 go out and the client sees the body end early.
        if (f.cut_after) limit = std::min(limit, *f.cut_after);
        if (f.stall_after) limit = std::min(limit, *f.stall_after);
        if (sent >= limit) break;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(step, limit - sent));
        if (!body->read(first + sent, n, piece)) return false;
        if (!send_all(fd, piece.data(), piece.size())) return false;
        sent += n;
        // There is no delay after the last piece, and a stop during a delay ends the reply.
        if (f.chunk_delay.count() > 0 && sent < length && !pause(f.chunk_delay)) return false;
    }
    if (f.stall_after && sent < length) {
        std::unique_lock lock(mutex);
        // The connection stays open and silent until a release or a stop; the remaining bytes are
        // not sent afterwards, and the connection then closes.
        wake.wait(lock, [&] { return stopping || release_generation != generation; });
    }
    return sent == length;
}

}  // namespace brisvale::test
