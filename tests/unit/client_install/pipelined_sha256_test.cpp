#include "commands/client_install/pipelined_sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "support/digest.h"
#include "support/noise.h"
#include "support/temp_dir.h"

namespace brisvale::client_install {
namespace {

TEST(PipelinedSha256, MatchesAOneShotDigestAcrossPiecesAndResets) {
    const std::string data = test::noise(5'500'000, 11);  // several 1 MiB pieces and a tail
    PipelinedSha256 sha;
    EXPECT_EQ(sha.hex(), test::sha256_of(""));

    sha.update("stale bytes", 11);
    sha.reset();
    for (std::size_t at = 0; at < data.size(); at += 70'001) {
        sha.update(data.data() + at, std::min<std::size_t>(70'001, data.size() - at));
    }
    EXPECT_EQ(sha.hex(), test::sha256_of(data));

    // After a digest the state starts afresh.
    sha.update("abc", 3);
    EXPECT_EQ(sha.hex(), test::sha256_of("abc"));
}

// A file on disk goes into the digest in order with what was fed before and after it, from the
// file's offset; a "no" before a piece stops the reading.
TEST(PipelinedSha256, FeedsAFileInOrderAndStopsWhenAsked) {
    TempDir dir;
    const std::string data = test::noise(3'300'000, 12);
    const auto path = dir.write("archive.partial", data);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);

    PipelinedSha256 sha;
    sha.update("head", 4);
    EXPECT_EQ(sha.update_from_file(fd, [] { return true; }), 0);
    sha.update("tail", 4);
    EXPECT_EQ(sha.hex(), test::sha256_of("head" + data.substr(1000) + "tail"));

    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    int asked = 0;
    EXPECT_EQ(sha.update_from_file(fd, [&] { return ++asked < 3; }), ECANCELED);
    EXPECT_EQ(asked, 3);
    ::close(fd);

    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(sha.update_from_file(folder, [] { return true; }), EISDIR);
    ::close(folder);
}

}  // namespace
}  // namespace brisvale::client_install
