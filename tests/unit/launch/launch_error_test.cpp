// Every launch error kind renders its fixed text, with the carried detail where it has one.
#include <gtest/gtest.h>

#include "commands/launch/launch_error.h"
#include "support/error_texts.h"

namespace brisvale::launch {
namespace {

TEST(LaunchErrorText, EveryKindRendersItsFixedText) {
    test::expect_error_texts<LaunchError, LaunchErrorKind>({
        {LaunchErrorKind::InstallNotFound, "install folder not found: {x}"},
        {LaunchErrorKind::ExeMissing, "Wow.exe not found in install folder \xE2\x80\x94 is this the right directory?"},
        {LaunchErrorKind::SpawnFailed, "couldn't start Wow.exe: {x}"},
        {LaunchErrorKind::UnsafePath, "unsafe path: {x}"},
        {LaunchErrorKind::WtfNotReady, "couldn't start Wow.exe: {x}"},
    });
}

}  // namespace
}  // namespace brisvale::launch
