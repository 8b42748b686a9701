// Every add-on error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/addons/addon_error.h"
#include "support/error_texts.h"

namespace brisvale::addons {
namespace {

TEST(AddonErrorText, EveryKindRendersItsFixedText) {
    test::expect_error_texts<AddonError, AddonErrorKind>({
        {AddonErrorKind::InstallNotFound, "install folder not found: {x}"},
        {AddonErrorKind::AddonNotFound, "addon folder not found: {x}"},
        {AddonErrorKind::Io, "i/o error: {x}"},
        {AddonErrorKind::UnsafePath, "unsafe path: {x}"},
    });
}

}  // namespace
}  // namespace brisvale::addons
