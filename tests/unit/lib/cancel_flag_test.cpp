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

// Work that does not clear the flag as it starts sees only the cancels asked for after its mark,
// also while the flag is still set from an earlier one.
TEST(CancelFlag, AMarkSeesOnlyTheCancelsAskedForAfterIt) {
    CancelFlag flag;
    ASSERT_TRUE(flag.cancel_command().ok());
    const auto mark = flag.mark();
    EXPECT_TRUE(flag.load());
    EXPECT_FALSE(flag.asked_since(mark)) << "the earlier cancel is not one for this work";
    ASSERT_TRUE(flag.cancel_command().ok());
    EXPECT_TRUE(flag.asked_since(mark));
    flag.store(false);
    EXPECT_TRUE(flag.asked_since(mark)) << "a run that cleared the flag since does not take it back";
}

}  // namespace
}  // namespace brisvale
