/*
 * Exercises the dispatcher itself: which names it accepts, on which thread the cancel commands
 * answer, and what a call gets when its task cannot start. The calls go through the real command
 * table with a SilentApp as the app. The cancel flags belong to the whole process, so their test
 * clears them first. The test that lowers the thread limit runs its body in a child process, which
 * keeps the changed user and limit away from the other tests.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/patcher/patcher_cancel.h"
#include "dispatch_and_wait.h"
#include "lib/bridge/dispatch.h"
#include "support/recording_app.h"

namespace brisvale {
namespace {

// Names are compared exactly: a different case, a trailing space or line break, or a mere prefix
// finds nothing. The callback is then not called, so the false return is the caller's only sign
// that no answer will come.
TEST(Dispatch, UnknownAndMiscasedNamesAreNotHandled) {
    for (const char* name : {"Patcher_check", "patcher_check ", "patcher", "", "client_present\n"}) {
        bool answered = false;
        bool handled = dispatch_command(
            command_table(), name, CommandPayload::json(Json::object()), [&](CommandReply) { answered = true; },
            std::make_shared<test::SilentApp>());
        EXPECT_FALSE(handled) << name;
        EXPECT_FALSE(answered) << name;
    }
}

TEST(Dispatch, CancelCommandsSetTheirFlagsOnTheCallingThread) {
    // Cleared first, because a flag left set by an earlier call would let the checks below pass
    // without the command doing anything.
    client_install_cancel_flag().store(false);
    patcher_cancel_flag().store(false);
    // The second round cancels what is already cancelled and must give the same null answer.
    for (int i = 0; i < 2; ++i) {
        auto r = test::dispatch_and_wait("client_install_cancel", CommandPayload::json(Json::object()));
        ASSERT_TRUE(r.reply.ok());
        EXPECT_TRUE(r.reply.value().is_null());
        EXPECT_TRUE(r.answered_on_calling_thread);
        EXPECT_TRUE(client_install_cancel_flag().load());
    }
    // A command that takes no arguments does not refuse a payload with keys in it.
    auto r = test::dispatch_and_wait("patcher_cancel", CommandPayload::json(Json{{"anything", 1}}));
    ASSERT_TRUE(r.reply.ok());
    EXPECT_TRUE(r.answered_on_calling_thread);
    EXPECT_TRUE(patcher_cancel_flag().load());
}

// No thread can be started for a task (here the process may start no further thread): the call
// is answered at once with the reason instead of the launcher ending with it unanswered.
TEST(DispatchDeathTest, TaskThatCannotStartIsAnsweredWithTheReason) {
    // The child's exit code tells the cases apart: 2 when the user or the limit could not be
    // changed, 1 when the call was not handled or not answered with an error, 0 otherwise. Only 0
    // together with the expected text on stderr passes. The text is a regular expression, hence
    // the escaped parentheses.
    EXPECT_EXIT(
        {
            // The limit binds only a user without special rights, so root steps down first.
            if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) std::_Exit(2);
            rlimit none{};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(2);
            std::optional<CommandReply> answer;
            bool handled = dispatch_command(
                command_table(), "realmlist_read", CommandPayload::json(Json::object()),
                [&](CommandReply r) { answer = std::move(r); }, std::make_shared<test::SilentApp>());
            if (!handled || !answer || answer->ok()) std::_Exit(1);
            std::fprintf(stderr, "%s\n", answer->error().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "couldn't start command realmlist_read: Resource temporarily unavailable \\(os error 11\\)");
}

// A call is matched by its name alone, so a second spec of the same name would leave it open which
// one runs.
TEST(Dispatch, TableNamesAreUnique) {
    std::set<std::string_view> names;
    for (const auto& spec : command_table()) EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
}

}  // namespace
}  // namespace brisvale
