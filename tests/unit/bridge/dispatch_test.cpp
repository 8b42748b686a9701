#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "lib/bridge/dispatch.h"
#include "lib/cancel_flags.h"
#include "support/recording_app.h"

namespace brisvale {
namespace {

struct Answer {
    std::promise<CommandReply> promise;
    std::thread::id thread;
};

// Dispatches through the real table and waits for the one answer.
CommandReply call(const std::string& name, const char* payload, std::thread::id* answered_on = nullptr) {
    auto answer = std::make_shared<Answer>();
    auto future = answer->promise.get_future();
    bool handled = dispatch_command(command_table(), name, CommandPayload::json(Json::parse(payload)),
                                    [answer](CommandReply r) {
                                        answer->thread = std::this_thread::get_id();
                                        answer->promise.set_value(std::move(r));
                                    },
                                    std::make_shared<test::SilentApp>());
    EXPECT_TRUE(handled) << name;
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    if (answered_on) *answered_on = answer->thread;
    return future.get();
}

TEST(Dispatch, UnknownAndMiscasedNamesAreNotHandled) {
    for (const char* name : {"Patcher_check", "patcher_check ", "patcher", "", "client_present\n"}) {
        bool answered = false;
        bool handled = dispatch_command(command_table(), name, CommandPayload::json(Json::object()),
                                        [&](CommandReply) { answered = true; }, std::make_shared<test::SilentApp>());
        EXPECT_FALSE(handled) << name;
        EXPECT_FALSE(answered) << name;
    }
}

TEST(Dispatch, CancelCommandsSetTheirFlagsOnTheCallingThread) {
    client_install_cancel_flag().store(false);
    patcher_cancel_flag().store(false);
    std::thread::id on;
    for (int i = 0; i < 2; ++i) {
        auto r = call("client_install_cancel", "{}", &on);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value().is_null());
        EXPECT_EQ(on, std::this_thread::get_id());
        EXPECT_TRUE(client_install_cancel_flag().load());
    }
    auto r = call("patcher_cancel", R"({"anything":1})", &on);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(on, std::this_thread::get_id());
    EXPECT_TRUE(patcher_cancel_flag().load());
}

// No thread can be started for a task (here the process may start no further thread): the call
// is answered at once with the reason instead of the launcher ending with it unanswered.
TEST(DispatchDeathTest, TaskThatCannotStartIsAnsweredWithTheReason) {
    EXPECT_EXIT(
        {
            // The limit binds only a user without special rights, so root steps down first.
            if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) std::_Exit(2);
            rlimit none{};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(2);
            std::optional<CommandReply> answer;
            bool handled = dispatch_command(command_table(), "realmlist_read", CommandPayload::json(Json::object()),
                                            [&](CommandReply r) { answer = std::move(r); }, std::make_shared<test::SilentApp>());
            if (!handled || !answer || answer->ok()) std::_Exit(1);
            std::fprintf(stderr, "%s\n", answer->error().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "couldn't start command realmlist_read: Resource temporarily unavailable \\(os error 11\\)");
}

TEST(Dispatch, TableNamesAreUnique) {
    std::set<std::string_view> names;
    for (const auto& spec : command_table()) EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
}

}  // namespace
}  // namespace brisvale
