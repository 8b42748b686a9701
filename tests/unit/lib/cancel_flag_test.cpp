#include <gtest/gtest.h>

#include "lib/cancel_flag.h"

namespace brisvale {
namespace {

TEST(CancelFlag, StartsClearAndIsSetByItsCommand) {
    CancelFlag flag;
    EXPECT_FALSE(flag.load());
    auto reply = flag.cancel_command();
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply.value().is_null());
    EXPECT_TRUE(flag.load());
    // Asking again while the work is still stopping answers the same way.
    EXPECT_TRUE(flag.cancel_command().ok());
    EXPECT_TRUE(flag.load());
    flag.store(false);
    EXPECT_FALSE(flag.load());
}

}  // namespace
}  // namespace brisvale
