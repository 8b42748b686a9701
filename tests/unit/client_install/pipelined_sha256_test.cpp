#include "commands/client_install/pipelined_sha256.h"

#include <gtest/gtest.h>

#include "support/digest.h"
#include "support/noise.h"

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

}  // namespace
}  // namespace brisvale::client_install
