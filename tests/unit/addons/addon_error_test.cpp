// Every add-on error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/addons/addon_error.h"

namespace brisvale::addons {
namespace {

TEST(AddonErrorText, EveryKindRendersItsFixedText) {
    struct Case {
        AddonErrorKind kind;
        const char* text;
    } cases[] = {
        {AddonErrorKind::InstallNotFound, "install folder not found: {x}"},
        {AddonErrorKind::AddonNotFound, "addon folder not found: {x}"},
        {AddonErrorKind::Io, "i/o error: {x}"},
        {AddonErrorKind::UnsafePath, "unsafe path: {x}"},
    };
    for (const auto& c : cases) EXPECT_EQ((AddonError{c.kind, "{x}"}.message()), c.text);
}

}  // namespace
}  // namespace brisvale::addons
