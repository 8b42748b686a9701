#pragma once
// Hooks that exist only under --automation, so that end-to-end tests can script the dialogs and
// see what the opener would have opened without a real chooser or browser. Main thread only.
#include <deque>
#include <string>
#include <vector>

#include "lib/json.h"

namespace brisvale::platform {

class FacilityRegistry;

class TestHooks {
public:
    // Answers for the next dialogs, in order: a path, a list of paths or null (cancelled).
    void queue_dialog_answers(const Json& answers);
    // The next queued answer, if a test queued one.
    bool take_dialog_answer(Json& answer);

    void record_opened_url(std::string url) { opened_urls_.push_back(std::move(url)); }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }

private:
    std::deque<Json> dialog_answers_;
    std::vector<std::string> opened_urls_;
};

// "test.queueDialogAnswers" {answers: [...]} -> null; "test.openedUrls" {} -> [urls];
// "test.focusWindow" {} -> null, after asking for the keyboard focus for the window;
// "test.emit" {event, payload} -> null, after sending the event from another thread as a command
// task would.
void register_test_facility(FacilityRegistry& registry);

}  // namespace brisvale::platform
