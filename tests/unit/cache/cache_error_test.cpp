// Every cache error kind renders its fixed text with the carried detail.
#include <gtest/gtest.h>

#include "commands/cache/cache_error.h"

namespace brisvale::cache {
namespace {

TEST(CacheErrorText, EveryKindRendersItsFixedText) {
    struct Case {
        CacheErrorKind kind;
        const char* text;
    } cases[] = {
        {CacheErrorKind::InstallNotFound, "install folder not found: {x}"},
        {CacheErrorKind::UnsafePath, "unsafe path: {x}"},
        {CacheErrorKind::Io, "i/o error while clearing cache: {x}"},
    };
    for (const auto& c : cases) EXPECT_EQ((CacheError{c.kind, "{x}"}.message()), c.text);
}

}  // namespace
}  // namespace brisvale::cache
