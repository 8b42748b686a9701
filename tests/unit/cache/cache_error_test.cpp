// Every cache error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/cache/cache_error.h"
#include "support/error_texts.h"

namespace brisvale::cache {
namespace {

TEST(CacheErrorText, EveryKindRendersItsFixedText) {
    test::expect_error_texts<CacheError, CacheErrorKind>({
        {CacheErrorKind::InstallNotFound, "install folder not found: {x}"},
        {CacheErrorKind::UnsafePath, "unsafe path: {x}"},
        {CacheErrorKind::Io, "i/o error while clearing cache: {x}"},
    });
}

}  // namespace
}  // namespace brisvale::cache
