/*
 * Keeps scripted dialog answers in a first-in, first-out queue and registers four "test." calls
 * that fill it, read back recorded URLs, present the window and emit events. The calls are
 * registered unconditionally, so each handler first tests `ctx.test_hooks` and replies with an
 * error when it is null. Answers go in through "test.queueDialogAnswers" and come out one at a
 * time through `take_dialog_answer`.
 */
#include "platform/test_hooks.h"

#include <thread>

#include <gtk/gtk.h>

#include "platform/facility_registry.h"

namespace brisvale::platform {

void TestHooks::queue_dialog_answers(const Json& answers) {
    if (!answers.is_array()) return;
    for (const auto& a : answers) dialog_answers_.push_back(a);
}

bool TestHooks::take_dialog_answer(Json& answer) {
    // False leaves `answer` untouched. A queued null still returns true, which keeps a cancelled
    // dialog distinct from an empty queue.
    if (dialog_answers_.empty()) return false;
    answer = dialog_answers_.front();
    dialog_answers_.pop_front();
    return true;
}

void register_test_facility(FacilityRegistry& registry) {
    registry.add("test.queueDialogAnswers", [](const Json& args, FacilityReply reply, const FacilityContext& ctx) {
        if (!ctx.test_hooks) return reply(Err(std::string("test hooks exist only under --automation")));
        auto it = args.find("answers");
        // Checked here because `queue_dialog_answers` silently ignores anything but an array, and
        // the test would otherwise get a success reply.
        if (it == args.end() || !it->is_array()) return reply(Err(std::string("answers must be a list")));
        ctx.test_hooks->queue_dialog_answers(*it);
        reply(Json(nullptr));
    });
    registry.add("test.openedUrls", [](const Json&, FacilityReply reply, const FacilityContext& ctx) {
        if (!ctx.test_hooks) return reply(Err(std::string("test hooks exist only under --automation")));
        Json list = Json::array();
        for (const auto& url : ctx.test_hooks->opened_urls()) list.push_back(url);
        reply(list);
    });
    // Without a window manager (a test's Xvfb) nothing gives the window the keyboard focus;
    // presenting it sets the X input focus, as a click on a desktop would.
    registry.add("test.focusWindow", [](const Json&, FacilityReply reply, const FacilityContext& ctx) {
        if (!ctx.test_hooks) return reply(Err(std::string("test hooks exist only under --automation")));
        gtk_window_present(ctx.window);
        reply(Json(nullptr));
    });
    registry.add("test.emit", [](const Json& args, FacilityReply reply, const FacilityContext& ctx) {
        if (!ctx.test_hooks) return reply(Err(std::string("test hooks exist only under --automation")));
        auto event = args.find("event");
        if (event == args.end() || !event->is_string()) return reply(Err(std::string("event must be a text")));
        auto payload = args.find("payload");
        // The thread is detached, so it takes its own copies of the name and payload instead of
        // reading `args` after the handler has returned. The reply is sent from that thread, after
        // `emit` returns.
        std::thread([app = ctx.app, name = event->get<std::string>(),
                     body = payload == args.end() ? Json(nullptr) : *payload, reply = std::move(reply)] {
            app->emit(name, body);
            reply(Json(nullptr));
        }).detach();
    });
}

}  // namespace brisvale::platform
