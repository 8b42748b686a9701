/*
 * Drives the HTTP client against a TestMirror, a local server that serves registered files and can
 * be told to redirect, stall, cut or slow a reply. A test sets up files and faults first, then
 * sends a request with fetch, which gathers the body, or stream, which passes head and body pieces
 * to callbacks. It then compares the outcome with what the mirror recorded or the callbacks
 * collected. Failures are told apart by TransferError::Kind, so time limits are chosen to let just
 * one cause fire first.
 */
#include "lib/http/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"
#include "support/test_mirror.h"

namespace brisvale::http {
namespace {

using test::Fault;
using test::TestMirror;
using Kind = TransferError::Kind;

// Base settings that tests copy and then narrow. The limits are short enough to end a hung
// transfer within seconds, yet long enough not to trip on a local server.
ClientOptions quick_options() {
    ClientOptions o;
    o.user_agent = "BrisvaleTest/1.0";
    o.connect_timeout = std::chrono::milliseconds(2000);
    o.stall_timeout = std::chrono::milliseconds(5000);
    return o;
}

// Gives the same bytes for the same size, so a test can rebuild the expected body instead of
// keeping it. The values start 7, 38, 69 and repeat every 251 bytes; as 251 is prime, a piece
// shifted or repeated at a power-of-two boundary does not match.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + 7) % 251);
    return s;
}

// Leaves the method and body at their defaults; the first test below shows that the default method
// is GET.
Request get(std::string url, Headers headers = {}) {
    Request r;
    r.url = std::move(url);
    r.headers = std::move(headers);
    return r;
}

TEST(HttpClient, FetchesBodyHeadAndSendsUserAgent) {
    TestMirror mirror;
    mirror.set_file("data.bin", pattern(300'000));
    Client client(quick_options());

    auto reply = client.fetch(get(mirror.url("data.bin")));

    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(reply->head.status, 200);
    EXPECT_EQ(reply->body, pattern(300'000));
    EXPECT_EQ(reply->head.header("content-length"), "300000");
    EXPECT_EQ(reply->head.final_url, mirror.url("data.bin"));
    auto seen = mirror.requests_for("data.bin");
    // Exactly one request must arrive, so a hidden retry or a probe beforehand would fail here.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("User-Agent"), "BrisvaleTest/1.0");
    EXPECT_EQ(seen[0].method, "GET");
}

TEST(HttpClient, AnErrorStatusIsAReplyNotATransferError) {
    TestMirror mirror;
    Client client(quick_options());
    // Nothing is registered under this name, so the mirror answers 404. The transfer itself
    // worked, and judging the status is left to the caller.
    auto reply = client.fetch(get(mirror.url("missing")));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->head.status, 404);
}

TEST(HttpClient, SendsMethodHeadersAndBody) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
    };
    // The last two cases have no body at all; POST without one must still go out as a POST and not
    // fall back to another method.
    for (const Case& c : {Case{"POST", std::string("{\"a\":1}")}, Case{"PUT", std::string("put-body")},
                          Case{"DELETE", std::nullopt}, Case{"POST", std::nullopt}}) {
        // A new mirror for each case keeps its record of requests to a single entry.
        TestMirror mirror;
        mirror.set_file("api", "ok");
        Client client(quick_options());
        Request r = get(mirror.url("api"), {{"X-Token", "abc"}, {"Content-Type", "application/json"}});
        r.method = c.method;
        r.body = c.body;

        auto reply = client.fetch(r);

        ASSERT_TRUE(reply.ok()) << c.method << ": " << reply.error().message;
        auto seen = mirror.requests_for("api");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].body, c.body.value_or(""));
        EXPECT_EQ(seen[0].header("X-Token"), "abc");
        // With an Expect header a client may hold the body back until the server sends an interim
        // reply, which costs a delay on servers that never send it.
        EXPECT_FALSE(seen[0].header("Expect").has_value());
    }
}

TEST(HttpClient, PassesARawRangeHeaderThrough) {
    TestMirror mirror;
    mirror.set_file("f", pattern(1000));
    Client client(quick_options());
    // An open-ended range from 900 of a 1000-byte file leaves 100 bytes. The client neither
    // interprets the header nor alters the 206 reply.
    auto reply = client.fetch(get(mirror.url("f"), {{"Range", "bytes=900-"}}));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->head.status, 206);
    EXPECT_EQ(reply->head.header("Content-Range"), "bytes 900-999/1000");
    EXPECT_EQ(reply->body, pattern(1000).substr(900));
}

TEST(HttpClient, FollowsRedirectsAndKeepsOnlyTheFinalHeaders) {
    TestMirror mirror;
    mirror.set_file("final", "landed");
    mirror.set_fault("first", Fault{.redirect_to = "/second", .headers = {{"X-Hop", "1"}}});
    mirror.set_fault("second", Fault{.redirect_to = "/final", .headers = {{"X-Hop", "2"}}});
    Client client(quick_options());
    int heads = 0;
    ResponseHead seen_head;
    std::string body;
    StreamCallbacks cb;
    // Counts calls as well as keeping the head, since a client that reported each hop would call
    // this three times.
    cb.on_head = [&](const ResponseHead& h) {
        ++heads;
        seen_head = h;
        return true;
    };
    cb.on_chunk = [&](std::span<const char> c) {
        body.append(c.data(), c.size());
        return true;
    };

    auto head = client.stream(get(mirror.url("first")), cb);

    ASSERT_TRUE(head.ok()) << head.error().message;
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(body, "landed");
    EXPECT_EQ(seen_head.status, 200);
    // Both hops sent X-Hop and Location, so finding either here would mean that headers of an
    // earlier reply had leaked into the last one.
    EXPECT_FALSE(seen_head.header("X-Hop").has_value());
    EXPECT_FALSE(seen_head.header("Location").has_value());
    EXPECT_EQ(seen_head.final_url, mirror.url("final"));
    // The head returned at the end must agree with the one the callback was given at the start.
    EXPECT_EQ(head->headers, seen_head.headers);
}

TEST(HttpClient, RefusesTooManyRedirectsAndOtherSchemes) {
    TestMirror mirror;
    mirror.set_fault("loop", Fault{.redirect_to = "/loop"});
    mirror.set_fault("to-ftp", Fault{.redirect_to = "ftp://127.0.0.1/file"});
    // The mirror's redirects lead to schemes that the client refuses for direct requests too; a
    // server must not be able to steer it to a local file.
    mirror.set_fault("to-file", Fault{.redirect_to = "file:///etc/passwd"});
    ClientOptions o = quick_options();
    o.max_redirects = 3;
    Client client(o);
    for (const char* path : {"loop", "to-ftp", "to-file"}) {
        auto reply = client.fetch(get(mirror.url(path)));
        ASSERT_FALSE(reply.ok()) << path;
        EXPECT_EQ(reply.error().kind, Kind::Redirect) << path << ": " << reply.error().message;
        EXPECT_FALSE(reply.error().message.empty());
    }
    // The first request and the three allowed redirects make four; the redirect in the fourth
    // reply is refused without a fifth request.
    EXPECT_EQ(mirror.requests_for("loop").size(), 4u);
}

TEST(HttpClient, AnAddressOfAnotherSchemeIsRefusedWithoutNetworkAccess) {
    Client client(quick_options());
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x", ""}) {
        auto reply = client.fetch(get(url));
        ASSERT_FALSE(reply.ok()) << url;
        EXPECT_EQ(reply.error().kind, Kind::InvalidUrl) << url;
    }
    // The address is 10,485,776 bytes long: 16 for the prefix and 10 MiB of "h". The message
    // quotes the first 1024 bytes and then states the full size, so a huge address cannot bloat an
    // error text or a log.
    const std::string huge = "ftp://127.0.0.1/" + std::string(10 * 1024 * 1024, 'h');
    auto cut = client.fetch(get(huge));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, "only http and https addresses are allowed: " + huge.substr(0, 1024) +
                                       "\u2026(cut, " + std::to_string(huge.size()) + " bytes)");
}

TEST(HttpClient, AConnectionRefusedIsAConnectError) {
    std::string url;
    {
        // The mirror ends with this block, which frees its port; the address kept from it then
        // points where nothing listens.
        TestMirror gone;
        url = gone.url("x");
    }
    Client client(quick_options());
    auto reply = client.fetch(get(url));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, Kind::Connect);
    EXPECT_FALSE(reply.error().message.empty());
}

TEST(HttpClient, ABodyCutShortIsABodyError) {
    TestMirror mirror;
    mirror.set_file("f", pattern(200'000));
    mirror.set_fault("f", Fault{.cut_after = 50'000});
    Client client(quick_options());
    std::size_t received = 0;
    StreamCallbacks cb;
    cb.on_chunk = [&](std::span<const char> c) {
        received += c.size();
        return true;
    };
    auto head = client.stream(get(mirror.url("f")), cb);
    ASSERT_FALSE(head.ok());
    // The head came through with status 200, so the failure belongs to the body and not to the
    // connection.
    EXPECT_EQ(head.error().kind, Kind::Body) << head.error().message;
    // Bytes that arrived before the cut are still handed on, so a caller can count on what it has
    // received.
    EXPECT_EQ(received, 50'000u);
}

TEST(HttpClient, ASilentReplyIsGivenUpAsStalled) {
    TestMirror mirror;
    mirror.set_file("f", pattern(100'000));
    // The reply starts normally and falls silent after 10,000 of its 100,000 bytes, with the
    // connection left open. Only the time limit can notice this.
    mirror.set_fault("f", Fault{.stall_after = 10'000});
    ClientOptions o = quick_options();
    o.stall_timeout = std::chrono::milliseconds(300);
    Client client(o);
    auto reply = client.fetch(get(mirror.url("f")));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, Kind::Stalled);
}

// A reply whose head arrives and whose body then stays silent: the head (and its Set-Cookie) is
// handed on when it ends, before the stall gives the transfer up; after redirects, only the final
// reply's head.
TEST(HttpClient, AHeadIsDeliveredWhenItEndsEvenIfTheBodyThenStalls) {
    struct Case {
        const char* path;
    };
    TestMirror mirror;
    mirror.set_file("silent", pattern(10'000));
    mirror.set_fault("silent", Fault{.stall_after = 0, .headers = {{"Set-Cookie", "sid=abc; Path=/"}}});
    mirror.set_fault("hop", Fault{.redirect_to = "/silent", .headers = {{"Set-Cookie", "hop=1"}}});
    ClientOptions o = quick_options();
    o.stall_timeout = std::chrono::milliseconds(300);
    Client client(o);
    // Both cases share one client, so the second also shows that it still works after a stalled
    // transfer.
    for (const Case& c : {Case{"silent"}, Case{"hop"}}) {
        std::vector<ResponseHead> heads;
        StreamCallbacks cb;
        cb.on_head = [&](const ResponseHead& h) {
            heads.push_back(h);
            return true;
        };
        auto outcome = client.stream(get(mirror.url(c.path)), cb);
        ASSERT_FALSE(outcome.ok()) << c.path;
        EXPECT_EQ(outcome.error().kind, Kind::Stalled) << c.path;
        // Exactly one head in both cases: none would mean it was held back until body bytes came,
        // and two would mean the redirect's head was reported as well.
        ASSERT_EQ(heads.size(), 1u) << c.path;
        EXPECT_EQ(heads[0].status, 200) << c.path;
        // Comparing the full list of values shows that the cookie "hop=1" of the redirect is not
        // mixed in.
        EXPECT_EQ(heads[0].headers_named("Set-Cookie"), std::vector<std::string>{"sid=abc; Path=/"}) << c.path;
        EXPECT_EQ(heads[0].final_url, mirror.url("silent")) << c.path;
    }
}

// A receiver that wants no body (a 401's is never read) ends the transfer at the head, without
// waiting for body bytes that may never come.
TEST(HttpClient, AHeadRefusedBeforeAnyBodyByteEndsTheTransferThere) {
    TestMirror mirror;
    mirror.set_file("silent", pattern(10'000));
    mirror.set_fault("silent", Fault{.status = 401, .stall_after = 0, .body_override = "denied, and more to come"});
    Client client(quick_options());
    int heads = 0;
    StreamCallbacks cb;
    cb.on_head = [&](const ResponseHead& h) {
        ++heads;
        return h.status != 401;
    };
    auto outcome = client.stream(get(mirror.url("silent")), cb);
    ASSERT_FALSE(outcome.ok());
    // Had the client waited for the body, the 5 s stall limit would have ended the transfer as
    // Stalled instead.
    EXPECT_EQ(outcome.error().kind, Kind::Aborted) << outcome.error().message;
    EXPECT_EQ(heads, 1);
}

TEST(HttpClient, TheWholeRequestLimitEndsASlowButSteadyReply) {
    TestMirror mirror;
    mirror.set_file("slow", pattern(100'000));
    // 100 pieces at 30 ms apart need about 3 s, ten times the whole-request limit of 300 ms. The
    // gaps stay far below the 2 s stall limit, so only the total can end the transfer.
    mirror.set_fault("slow", Fault{.chunk_size = 1000, .chunk_delay = std::chrono::milliseconds(30)});
    ClientOptions o = quick_options();
    o.stall_timeout = std::chrono::milliseconds(2000);
    o.total_timeout = std::chrono::milliseconds(300);
    Client client(o);
    auto reply = client.fetch(get(mirror.url("slow")));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().kind, Kind::Timeout) << reply.error().message;
}

// With a rate, the whole-request limit grows with the reply's size: by the length it announces,
// or without one by the bytes received so far. A slow but steady reply then ends well, while a
// trickle (a byte every 20 s, never silent for the stall limit) still ends soon after the limit.
TEST(HttpClient, TheWholeRequestLimitGrowsWithTheReplysSize) {
    struct Case {
        const char* name;
        std::size_t size;
        test::Fault fault;
        std::optional<Kind> failure;  // nothing: the whole body arrives
    };
    // A steady reply takes about 0.9 s (30 pieces, 30 ms apart), nine times the bare limit of 100
    // ms, so it passes only if the limit really grows. Without an announced length, a trickle
    // earns just 1 ms more for each byte received.
    const Case cases[] = {
        {"steady, length announced", 30'000,
         test::Fault{.chunk_size = 1000, .chunk_delay = std::chrono::milliseconds(30)}, std::nullopt},
        {"steady, no length", 30'000,
         test::Fault{.no_content_length = true, .chunk_size = 1000, .chunk_delay = std::chrono::milliseconds(30)},
         std::nullopt},
        {"trickle, length announced", 100, test::Fault{.chunk_size = 1, .chunk_delay = std::chrono::seconds(20)},
         Kind::Timeout},
        {"trickle, no length", 30'000,
         test::Fault{.no_content_length = true, .chunk_size = 1, .chunk_delay = std::chrono::seconds(20)},
         Kind::Timeout},
    };
    TestMirror mirror;
    ClientOptions o = quick_options();
    // Must stay above the trickle's 20 s gap, or the failure could be Stalled instead of Timeout.
    o.stall_timeout = std::chrono::seconds(30);
    o.total_timeout = std::chrono::milliseconds(100);
    // 30,000 bytes announced or received add 30 s, far more than the steady replies take; the
    // trickle's 100 announced add 0.1 s.
    o.total_timeout_bytes_per_second = 1000;
    Client client(o);
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own path, so neither the file nor the fault of an earlier one carries
        // over.
        const std::string path = "slow" + std::to_string(n++);
        mirror.set_file(path, pattern(c.size));
        mirror.set_fault(path, c.fault);
        auto reply = client.fetch(get(mirror.url(path)));
        if (!c.failure) {
            ASSERT_TRUE(reply.ok()) << c.name << ": " << reply.error().message;
            EXPECT_EQ(reply->body, pattern(c.size)) << c.name;
        } else {
            ASSERT_FALSE(reply.ok()) << c.name;
            EXPECT_EQ(reply.error().kind, *c.failure) << c.name << ": " << reply.error().message;
        }
    }
}

// The reply sends 1000 bytes, then nothing until the mirror stops, and the client has no stall
// time-out: only the keep-going poll can end the transfer. How soon it does is measured in
// bench/http.
TEST(HttpClient, CancelActsDuringAStall) {
    TestMirror mirror;
    mirror.set_file("f", pattern(100'000));
    mirror.set_fault("f", Fault{.stall_after = 1000});
    ClientOptions o = quick_options();
    o.stall_timeout = std::chrono::milliseconds(0);
    Client client(o);
    std::atomic<bool> cancel{false};
    std::size_t received = 0;
    StreamCallbacks cb;
    cb.on_chunk = [&](std::span<const char> piece) {
        received += piece.size();
        // The sum reaches exactly 1000 however the bytes are split into pieces, because the mirror
        // sends no more than that.
        if (received == 1000) cancel = true;  // everything before the silence has arrived
        // Going on here matters: answering false would abort from the receiver, and the poll below
        // would not be tested.
        return true;
    };
    cb.keep_going = [&] { return !cancel.load(); };

    auto head = client.stream(get(mirror.url("f")), cb);

    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error().kind, Kind::Aborted);
    EXPECT_EQ(received, 1000u);
}

TEST(HttpClient, AReceiverThatStopsAbortsTheTransfer) {
    TestMirror mirror;
    mirror.set_file("f", pattern(500'000));
    Client client(quick_options());
    StreamCallbacks cb;
    // Stops at the first piece. No on_head is set, so a transfer must also work with some
    // callbacks left out.
    cb.on_chunk = [](std::span<const char>) { return false; };
    auto head = client.stream(get(mirror.url("f")), cb);
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error().kind, Kind::Aborted);

    StreamCallbacks refuse_head;
    // Refuses a good 200 reply at its head, so the abort follows from the callback's answer and
    // not from an error status.
    refuse_head.on_head = [](const ResponseHead& h) { return h.status == 200 && false; };
    auto refused = client.stream(get(mirror.url("f")), refuse_head);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, Kind::Aborted);
}

TEST(HttpClient, FetchRefusesABodyOverTheLimit) {
    TestMirror mirror;
    mirror.set_file("big", pattern(10'001));
    mirror.set_file("fits", pattern(10'000));
    ClientOptions o = quick_options();
    // The limit is inclusive: 10,000 bytes fit and 10,001 do not. Asking for the larger file first
    // also shows that the client stays usable after refusing a body.
    o.max_body = 10'000;
    Client client(o);
    auto big = client.fetch(get(mirror.url("big")));
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().kind, Kind::TooLarge);
    auto fits = client.fetch(get(mirror.url("fits")));
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits->body.size(), 10'000u);
}

TEST(HttpClient, ProxyVariablesAreUsedOnlyWhenAskedFor) {
    TestMirror mirror;
    mirror.set_file("f", "direct");
    std::string dead_proxy;
    {
        // The first mirror is already running and holds its own port, so this one gets a different
        // port. Once it is gone, that port is a proxy address where nothing answers.
        TestMirror gone;
        dead_proxy = "http://127.0.0.1:" + std::to_string(gone.port());
    }
    ScopedEnv http_proxy("http_proxy", dead_proxy.c_str());
    // Both spellings are set here, so a value from the machine that runs the tests cannot decide
    // the outcome.
    ScopedEnv no_proxy("no_proxy", "");
    ScopedEnv no_proxy_upper("NO_PROXY", "");

    Client direct(quick_options());
    auto reply = direct.fetch(get(mirror.url("f")));
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    EXPECT_EQ(reply->body, "direct");

    ClientOptions o = quick_options();
    o.use_proxy = true;
    Client proxied(o);
    auto via_proxy = proxied.fetch(get(mirror.url("f")));
    ASSERT_FALSE(via_proxy.ok());
    // The mirror is up and was reached a moment ago, so a connect error can only come from trying
    // the dead proxy.
    EXPECT_EQ(via_proxy.error().kind, Kind::Connect);
}

TEST(HttpClient, OneClientServesConcurrentRequests) {
    TestMirror mirror;
    // Sizes differ by one byte from file to file, so a body delivered to the wrong thread fails
    // the comparison.
    for (int i = 0; i < 4; ++i) mirror.set_file("f" + std::to_string(i), pattern(100'000 + i));
    for (int i = 0; i < 4; ++i) {
        // Five or six pieces with 20 ms between them keep each reply open for a while, so that the
        // four requests overlap.
        mirror.set_fault("f" + std::to_string(i),
                         Fault{.chunk_size = 20'000, .chunk_delay = std::chrono::milliseconds(20)});
    }
    Client client(quick_options());
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop changes it while threads run. The rest
        // is captured by reference, which holds because the threads are joined before these
        // objects go away.
        threads.emplace_back([&, i] {
            auto reply = client.fetch(get(mirror.url("f" + std::to_string(i))));
            if (reply.ok() && reply->body == pattern(100'000 + i)) ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 4);
    // Two at once is enough to prove that requests are not queued one behind another; asking for
    // four would depend on how quickly the threads start.
    EXPECT_GE(mirror.max_concurrent(), 2u);
}

}  // namespace
}  // namespace brisvale::http
