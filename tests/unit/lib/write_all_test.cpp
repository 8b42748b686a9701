#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "support/file_size_limit.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

void ignore_signal(int) {}

// A pipe takes a few pages at a time, and a signal without SA_RESTART breaks a write that waits
// for room: the writer sees short writes and EINTR, and every byte must still arrive in order.
TEST(WriteAll, GoesOnAfterShortAndInterruptedWrites) {
    // Left in place afterwards: a signal still on its way must not end the test program.
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    const std::string bytes = test::noise(4 << 20, 7);
    const pthread_t writer = ::pthread_self();
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            // Each small read makes a little room, and each signal breaks the wait for more.
            ::pthread_kill(writer, SIGUSR1);
            const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });

    auto written = write_all(write_end.get(), bytes.data(), bytes.size());
    write_end.reset();
    reader.join();

    EXPECT_TRUE(written.ok());
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

TEST(WriteAll, AFailedWriteGivesItsErrno) {
    TempDir dir;
    const auto path = dir.write("read-only.txt", "kept");
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    auto written = write_all(fd.get(), "more", 4);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().errnum, EBADF);
    EXPECT_FALSE(written.error().wrote_nothing);
    EXPECT_EQ(test::read_file(path), "kept");
}

TEST(WriteAll, NothingToWriteSucceeds) { EXPECT_TRUE(write_all(-1, "", 0).ok()); }

// A disk that fills part-way: the first write takes what fits, the next fails with the full
// disk's errno, and what fitted stays in the file.
TEST(WriteAll, ADiskThatFillsPartWayGivesTheFullDisksErrno) {
    TempDir dir;
    const auto path = dir.path() / "big.bin";
    const std::string bytes = test::noise(10000, 3);
    const std::string answer = test::run_with_file_size_limit(4096, [&] {
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd) return std::string("open failed");
        auto written = write_all(fd.get(), bytes.data(), bytes.size());
        if (written.ok()) return std::string("written");
        return std::to_string(written.error().errnum) + (written.error().wrote_nothing ? " nothing" : "");
    });
    EXPECT_EQ(answer, std::to_string(EFBIG));
    EXPECT_TRUE(test::read_file(path) == bytes.substr(0, 4096));
}

}  // namespace
}  // namespace brisvale
