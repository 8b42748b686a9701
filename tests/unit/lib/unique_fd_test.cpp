/*
 * Checks that UniqueFd closes its descriptor exactly when it should, by asking the kernel about
 * the raw number kept aside in each test. Descriptor numbers are reused, so a check that a number
 * is closed must come before anything else is opened.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "lib/files/unique_fd.h"

namespace brisvale {
namespace {

// F_GETFD changes nothing and fails on a number that is not open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoes) {
    const int raw = open_null();
    ASSERT_GE(raw, 0);
    {
        UniqueFd fd(raw);
        EXPECT_TRUE(fd);
        EXPECT_EQ(fd.get(), raw);
        EXPECT_TRUE(is_open(raw));
    }
    EXPECT_FALSE(is_open(raw));
}

TEST(UniqueFd, AFailedOpenHoldsNothing) {
    UniqueFd fd(::open("/nonexistent-folder/file", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(fd);
    EXPECT_EQ(fd.get(), -1);
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(UniqueFd());
}

TEST(UniqueFd, AMoveHandsTheDescriptorOverOnce) {
    const int raw = open_null();
    ASSERT_GE(raw, 0);
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);

    const int other = open_null();
    ASSERT_GE(other, 0);
    UniqueFd third(other);
    third = std::move(second);  // the descriptor it held is closed, the moved one kept
    EXPECT_FALSE(is_open(other));
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(is_open(raw));
}

TEST(UniqueFd, ResetClosesTheOldOneAndLeavesErrnoAlone) {
    const int raw = open_null();
    ASSERT_GE(raw, 0);
    UniqueFd fd(raw);
    // The argument is evaluated first: the open fails, sets ENOENT and gives -1, and after that
    // reset closes the old descriptor.
    fd.reset(::open("/nonexistent-folder/file", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(errno, ENOENT);  // still the failed open's, not the close's
    EXPECT_FALSE(fd);
    EXPECT_FALSE(is_open(raw));
}

TEST(UniqueFd, CloseAnswersTheErrnoOfAFailedClose) {
    const int raw = open_null();
    ASSERT_GE(raw, 0);
    UniqueFd fd(raw);
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(fd);
    // The first close let go of the number, so a second one has nothing to close and still answers
    // 0.
    EXPECT_EQ(fd.close(), 0);

    // A descriptor that went behind its owner's back: the close fails, and says why.
    const int gone = open_null();
    ASSERT_GE(gone, 0);
    UniqueFd stale(gone);
    // Closes the number directly, so stale still holds it. Nothing may be opened before
    // stale.close(), or the number could belong to a new file and that close would succeed.
    ASSERT_EQ(::close(gone), 0);
    EXPECT_EQ(stale.close(), EBADF);
    EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace brisvale
