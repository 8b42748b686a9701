#include "lib/http/http_client.h"

#include <curl/curl.h>

#include <string.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "lib/text/ascii.h"
#include "lib/text/echo_cut.h"

namespace brisvale::http {
namespace {

using Clock = std::chrono::steady_clock;

// How often a transfer wakes up when nothing arrives, so that a cancel or a stall acts promptly.
// curl_easy_perform would only wake once a second; our own multi loop wakes at this pace.
constexpr int kPollMs = 100;

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
// Request headers can carry a session cookie: their copies are zeroed before they are freed.
void wipe_text(std::string& text) { explicit_bzero(text.data(), text.size()); }

struct SlistDeleter {
    void operator()(curl_slist* l) const {
        for (curl_slist* item = l; item; item = item->next) {
            if (item->data) explicit_bzero(item->data, std::strlen(item->data));
        }
        curl_slist_free_all(l);
    }
};

// One transfer: its curl handle with what the handle points at (the header list, the error
// buffer) and everything its callbacks share. curl keeps pointers into it, so it never moves.
struct Transfer {
    Transfer(const StreamCallbacks& callbacks, const ClientOptions& options)
        : callbacks(&callbacks),
          stall_timeout(options.stall_timeout),
          total_timeout(options.total_timeout),
          bytes_per_second(options.total_timeout_bytes_per_second),
          follow_redirects(options.max_redirects > 0) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const StreamCallbacks* callbacks = nullptr;
    std::chrono::milliseconds stall_timeout{0};
    // The whole-request limit is kept here rather than by curl, which cannot grow it with the
    // reply's size once the transfer runs.
    std::chrono::milliseconds total_timeout{0};
    std::uint64_t bytes_per_second = 0;
    bool follow_redirects = false;
    std::unique_ptr<CURL, EasyDeleter> easy_handle;
    CURL* easy = nullptr;
    std::unique_ptr<curl_slist, SlistDeleter> header_list;
    char errbuf[CURL_ERROR_SIZE] = {0};

    ResponseHead head;
    bool head_delivered = false;
    Clock::time_point started = Clock::now();
    Clock::time_point last_byte = Clock::now();
    curl_off_t last_dlnow = 0;
    bool connected = false;

    // Why we stopped the transfer ourselves, when we did.
    std::optional<TransferError> stopped;

    void stop(TransferError::Kind kind, std::string message) {
        if (!stopped) stopped = TransferError{kind, std::move(message)};
    }

    // The whole-request limit, grown with the reply's size (announced, or received so far) when a
    // rate is set.
    std::chrono::milliseconds limit_for_size() const {
        if (bytes_per_second == 0) return total_timeout;
        std::uint64_t size = last_dlnow > 0 ? static_cast<std::uint64_t>(last_dlnow) : 0;
        curl_off_t announced = -1;
        if (head_delivered && curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            size = std::max(size, static_cast<std::uint64_t>(announced));
        }
        // In floating point, so that no size wraps round; capped far beyond any wait.
        constexpr double kLongestMs = 1e15;
        const double ms = static_cast<double>(size) * 1000.0 / static_cast<double>(bytes_per_second);
        return total_timeout + std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, kLongestMs)));
    }

    // Answers false (and records why) when the transfer should end now.
    bool still_wanted() {
        if (stopped) return false;
        if (callbacks->keep_going && !callbacks->keep_going()) {
            stop(TransferError::Kind::Aborted, "transfer cancelled");
            return false;
        }
        if (total_timeout.count() > 0) {
            const auto limit = limit_for_size();
            if (Clock::now() - started >= limit) {
                stop(TransferError::Kind::Timeout,
                     "the reply did not end within " + std::to_string(limit.count()) + " ms");
                return false;
            }
        }
        if (!connected) {
            // Until the connection stands, the connect time-out is the limit, not the stall one.
            curl_off_t connect_us = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_us);
            if (connect_us == 0) {
                last_byte = Clock::now();
                return true;
            }
            connected = true;
            last_byte = Clock::now();
        }
        if (stall_timeout.count() > 0 && Clock::now() - last_byte >= stall_timeout) {
            stop(TransferError::Kind::Stalled, "no data received for " + std::to_string(stall_timeout.count()) + " ms");
            return false;
        }
        return true;
    }

    // A 3xx head with a Location that curl goes on to follow (when it may not, because of the
    // redirect limit or the target's scheme, the transfer fails instead).
    bool will_follow_redirect() const {
        if (!follow_redirects || head.status < 300 || head.status > 399) return false;
        for (const auto& [name, value] : head.headers) {
            if (ascii_iequal(name, "Location") && !value.empty()) return true;
        }
        return false;
    }

    bool deliver_head() {
        if (head_delivered) return true;
        head_delivered = true;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        if (code != 0) head.status = code;
        char* url = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) head.final_url = url;
        if (callbacks->on_head && !callbacks->on_head(head)) {
            stop(TransferError::Kind::Aborted, "transfer stopped after the reply head");
            return false;
        }
        return true;
    }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->last_byte = Clock::now();
    std::string_view line(data, n);
    if (ascii_istarts_with(line, "HTTP/")) {
        // A new status line: an interim (1xx) or redirect reply came before; only the last counts.
        t->head.headers.clear();
        t->head.status = 0;
        auto sp = line.find(' ');
        if (sp != std::string_view::npos) {
            auto rest = line.substr(sp + 1);
            long code = 0;
            for (char c : rest.substr(0, 3)) {
                if (c < '0' || c > '9') break;
                code = code * 10 + (c - '0');
            }
            t->head.status = code;
        }
        return n;
    }
    std::string_view trimmed = trim(line);
    if (trimmed.empty()) {
        // The end of a reply's head. Interim (1xx) replies and redirects that curl follows are not
        // the final reply; any other head is handed on now, so that a body that then stalls or
        // breaks does not take the head (and its cookies) with it.
        if (t->head.status >= 200 && !t->will_follow_redirect()) {
            if (!t->deliver_head()) return 0;
        }
        return n;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !t->head.headers.empty()) {
        // An obsolete folded continuation of the previous header.
        auto& value = t->head.headers.back().second;
        value += ' ';
        value += trimmed;
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    t->head.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->last_byte = Clock::now();
    if (!t->deliver_head()) return CURL_WRITEFUNC_ERROR;
    if (n == 0) return 0;
    if (t->callbacks->on_chunk && !t->callbacks->on_chunk(std::span<const char>(data, n))) {
        t->stop(TransferError::Kind::Aborted, "transfer stopped by the receiver");
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->last_dlnow) {
        t->last_dlnow = dlnow;
        t->last_byte = Clock::now();
    }
    return t->still_wanted() ? 0 : 1;
}

TransferError map_curl_error(CURLcode code, const char* errbuf, CURL* easy) {
    std::string message = errbuf && *errbuf ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    using K = TransferError::Kind;
    switch (code) {
        case CURLE_URL_MALFORMAT: return {K::InvalidUrl, message};
        case CURLE_UNSUPPORTED_PROTOCOL: {
            // The address itself was checked before; a refused scheme now comes from a redirect.
            long redirects = 0;
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
            return {redirects > 0 ? K::Redirect : K::InvalidUrl, message};
        }
        case CURLE_TOO_MANY_REDIRECTS: return {K::Redirect, message};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        // curl is given only the connect time-out; the whole-request limit is the Transfer's.
        case CURLE_OPERATION_TIMEDOUT: return {K::Connect, message};
        case CURLE_FILESIZE_EXCEEDED: return {K::TooLarge, message};
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_BAD_CONTENT_ENCODING: return {K::Body, message};
        default: return {K::Other, message};
    }
}

bool scheme_allowed(std::string_view url) {
    return ascii_istarts_with(url, "http://") || ascii_istarts_with(url, "https://");
}

// Adds one line to the transfer's header list; false when curl has no memory for it.
bool append_header(Transfer& t, const char* line) {
    curl_slist* next = curl_slist_append(t.header_list.get(), line);
    if (!next) return false;
    t.header_list.release();
    t.header_list.reset(next);
    return true;
}

// The first step of a transfer: the curl handle for `request`, with this client's options, the
// request's headers and body, and the callbacks that feed `t`.
Status<TransferError> prepare_request(Transfer& t, const Request& request, const ClientOptions& options) {
    using K = TransferError::Kind;
    if (!scheme_allowed(request.url)) {
        return Err(
            TransferError{K::InvalidUrl, "only http and https addresses are allowed: " + cut_for_echo(request.url)});
    }
    t.easy_handle.reset(curl_easy_init());
    if (!t.easy_handle) return Err(TransferError{K::Other, "could not set up a transfer"});
    CURL* h = t.easy = t.easy_handle.get();

    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        bool added = append_header(t, line.c_str());
        wipe_text(line);
        if (!added) return Err(TransferError{K::Other, "could not set up a transfer"});
    }
    if (!request.body && request.method == "POST" &&
        std::none_of(request.headers.begin(), request.headers.end(),
                     [](const auto& h) { return ascii_iequal(h.first, "Content-Type"); })) {
        // curl would label an empty POST as a form; a request without a body names no type.
        append_header(t, "Content-Type:");
    }
    if (request.body) {
        // A request body is sent at once, not after a 100-continue round trip.
        append_header(t, "Expect:");
    }

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Larger pieces than curl's 16 KiB default: fewer callbacks and writes for big downloads.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.max_redirects);
    if (!options.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    if (!options.use_proxy) {
        // An empty proxy also makes curl ignore the proxy environment variables.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }
    if (t.header_list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.header_list.get());

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    } else if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    }

    // A proxy's CONNECT reply is no reply of ours: keep it out of the head.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    return ok_unit;
}

// The second step: runs the prepared transfer until curl reports it done, or until a callback,
// a cancel or a stall stops it (no result then: `t.stopped` says why).
Result<std::optional<CURLcode>, TransferError> run_transfer(Transfer& t) {
    using K = TransferError::Kind;
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) return Err(TransferError{K::Other, "could not set up a transfer"});
    t.started = t.last_byte = Clock::now();
    if (curl_multi_add_handle(multi.get(), t.easy) != CURLM_OK) {
        return Err(TransferError{K::Other, "could not set up a transfer"});
    }

    std::optional<CURLcode> result;
    while (!result) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi.get(), &running);
        if (mc != CURLM_OK) {
            curl_multi_remove_handle(multi.get(), t.easy);
            return Err(TransferError{K::Other, curl_multi_strerror(mc)});
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == t.easy) result = msg->data.result;
        }
        if (result) break;
        // The progress callback is not run while libcurl waits in some states (resolving,
        // connecting); checking here as well keeps cancel and stall prompt everywhere.
        if (!t.still_wanted()) break;
        mc = curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
        if (mc != CURLM_OK) {
            curl_multi_remove_handle(multi.get(), t.easy);
            return Err(TransferError{K::Other, curl_multi_strerror(mc)});
        }
    }
    curl_multi_remove_handle(multi.get(), t.easy);
    return result;
}

// The last step: the final reply's head once the transfer has ended, or why it failed (our own
// reason to stop first, then curl's).
Result<ResponseHead, TransferError> settle_reply(Transfer& t, std::optional<CURLcode> result) {
    if (t.stopped) return Err(*t.stopped);
    if (!result) return Err(TransferError{TransferError::Kind::Other, "transfer ended unexpectedly"});
    if (*result != CURLE_OK) return Err(map_curl_error(*result, t.errbuf, t.easy));
    // A reply without a body still has its head delivered once.
    if (!t.deliver_head()) return Err(*t.stopped);
    return t.head;
}

}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (ascii_iequal(k, name)) return v;
    }
    return std::nullopt;
}

std::vector<std::string> ResponseHead::headers_named(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers) {
        if (ascii_iequal(k, name)) out.push_back(v);
    }
    return out;
}

Client::Client(ClientOptions options) : options_(std::move(options)) { global_init_once(); }

Client::~Client() = default;

Result<ResponseHead, TransferError> Client::stream(const Request& request, const StreamCallbacks& callbacks) const {
    Transfer t(callbacks, options_);
    auto prepared = prepare_request(t, request, options_);
    if (!prepared) return Err(std::move(prepared).error());
    auto ended = run_transfer(t);
    if (!ended) return Err(std::move(ended).error());
    return settle_reply(t, *ended);
}

Result<Response, TransferError> Client::fetch(const Request& request) const {
    Response response;
    std::optional<TransferError> too_large;
    StreamCallbacks callbacks;
    callbacks.on_chunk = [&](std::span<const char> chunk) {
        if (options_.max_body > 0 && response.body.size() + chunk.size() > options_.max_body) {
            too_large = TransferError{TransferError::Kind::TooLarge,
                                      "reply body is larger than " + std::to_string(options_.max_body) + " bytes"};
            return false;
        }
        response.body.append(chunk.data(), chunk.size());
        return true;
    };
    auto head = stream(request, callbacks);
    if (too_large) return Err(*too_large);
    if (!head) return Err(std::move(head).error());
    response.head = std::move(head).value();
    return response;
}

}  // namespace brisvale::http
