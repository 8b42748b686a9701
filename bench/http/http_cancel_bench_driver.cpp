// How soon a stream ends once its keep-going poll says stop while the reply is silent: a loopback
// server sends a head and 1000 bytes, then nothing; 50 ms after those bytes are in, another thread
// asks to stop, and the time from then until stream() returns is measured. libcurl alone would notice only at its
// once-a-second progress tick; the client's own poll is meant to answer within about 100 ms.
// Usage: http_cancel_bench_driver [runs]   (default 30) — prints the median and the worst time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lib/http/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Accepts one connection, reads the request head, answers with a head announcing more than it
// sends and 1000 bytes, then stays silent until the client closes the connection.
void serve_one_stalled_reply(int listener) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x');
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/stalled";

    brisvale::http::ClientOptions options;
    options.stall_timeout = std::chrono::milliseconds(0);  // only the poll can end the transfer
    const brisvale::http::Client client(options);

    std::vector<double> millis;
    for (int i = 0; i < runs; ++i) {
        std::thread server(serve_one_stalled_reply, listener);
        std::atomic<bool> stop{false};
        std::atomic<bool> all_in{false};
        Clock::time_point stopped_at{};
        // Stops the transfer a while after its last byte, when it is surely waiting in silence.
        std::thread stopper([&] {
            while (!all_in.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stopped_at = Clock::now();
            stop = true;
        });
        std::size_t received = 0;
        brisvale::http::StreamCallbacks callbacks;
        callbacks.on_chunk = [&](std::span<const char> piece) {
            received += piece.size();
            if (received == 1000) all_in = true;
            return true;
        };
        callbacks.keep_going = [&] { return !stop.load(); };
        brisvale::http::Request request;
        request.url = url;
        auto result = client.stream(request, callbacks);
        const auto ended = Clock::now();
        all_in = true;  // lets the stopper end also when the transfer failed early
        stopper.join();
        server.join();
        if (result.ok() || !stop.load()) {
            std::fprintf(stderr, "run %d did not end by the poll\n", i);
            return 1;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(ended - stopped_at).count());
    }
    ::close(listener);
    std::sort(millis.begin(), millis.end());
    std::printf("cancel during a stall, %d runs: median %.1f ms, worst %.1f ms\n", runs, millis[millis.size() / 2],
                millis.back());
    return 0;
}
