#pragma once
// A command called as the page calls it: through the real dispatcher and command table, waiting
// for its one answer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "lib/bridge/dispatch.h"
#include "support/recording_app.h"

namespace brisvale::test {

struct DispatchOutcome {
    CommandReply reply;
    bool answered_on_calling_thread;
};

// Fails the test when the name is not handled or no answer comes within 30 seconds.
inline DispatchOutcome dispatch_and_wait(const std::string& name, CommandPayload payload) {
    auto promise = std::make_shared<std::promise<std::pair<CommandReply, std::thread::id>>>();
    auto future = promise->get_future();
    bool handled = dispatch_command(
        command_table(), name, std::move(payload),
        [promise](CommandReply r) {
            promise->set_value({std::move(r), std::this_thread::get_id()});
        },
        std::make_shared<SilentApp>());
    EXPECT_TRUE(handled) << name;
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    auto [reply, thread] = future.get();
    return DispatchOutcome{std::move(reply), thread == std::this_thread::get_id()};
}

}  // namespace brisvale::test
