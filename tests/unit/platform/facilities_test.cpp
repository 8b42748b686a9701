/*
 * Calls the dialog, opener and test facilities by name through the registry, as the page would,
 * and checks their answers. A queue call stores dialog answers in the test hooks, later dialog
 * calls take them out, and opened addresses are kept there to be read back. Without automation
 * there are no hooks, and the test facilities must answer with an error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/dialog_facility.h"
#include "platform/facility_registry.h"
#include "platform/opener_facility.h"
#include "platform/test_hooks.h"
#include "support/recording_app.h"

namespace brisvale::platform {
namespace {

// Calls facilities the way the page bridge does, with the test hooks of --automation when asked.
class Facilities {
public:
    // The context receives a plain pointer to the hooks, so they must exist before it is built,
    // and it stays null without automation. The context is declared last, so it is destroyed
    // before what it refers to.
    explicit Facilities(bool automation) {
        context_.opener_schemes = {"http", "https", "mailto", "tel"};
        if (automation) hooks_ = std::make_unique<TestHooks>();
        register_dialog_facility(registry_);
        register_opener_facility(registry_);
        register_test_facility(registry_);
        ctx_ = std::make_unique<FacilityContext>(
            FacilityContext{context_, std::make_shared<test::SilentApp>(), nullptr, hooks_.get()});
    }

    // The handler replies through a callback that writes to a local variable, so this suits only
    // handlers that reply before they return. One that does not shows up as "no answer".
    Result<Json, std::string> call(const std::string& name, const Json& args) {
        const FacilityHandler* handler = registry_.find(name);
        if (!handler) return Err(std::string("not registered"));
        std::optional<Result<Json, std::string>> answer;
        (*handler)(
            args, [&](Result<Json, std::string> r) { answer.emplace(std::move(r)); }, *ctx_);
        if (!answer) return Err(std::string("no answer"));
        return *answer;
    }

private:
    AppContext context_;
    FacilityRegistry registry_;
    std::unique_ptr<TestHooks> hooks_;
    std::unique_ptr<FacilityContext> ctx_;
};

TEST(Facilities, DialogsGiveQueuedAnswersInOrderThenNull) {
    Facilities f(true);
    // Open and save draw from the same queue: a path, then null, then a list of two paths. The
    // fourth call finds it empty and also gets null.
    ASSERT_TRUE(f.call("test.queueDialogAnswers", Json::parse(R"({"answers":["/games/wow",null,["/a","/b"]]})")).ok());
    EXPECT_EQ(f.call("dialog.open", Json::object()).value(), Json("/games/wow"));
    EXPECT_EQ(f.call("dialog.save", Json::object()).value(), Json(nullptr));
    EXPECT_EQ(f.call("dialog.open", Json::object()).value(), Json::parse(R"(["/a","/b"])"));
    EXPECT_EQ(f.call("dialog.open", Json::object()).value(), Json(nullptr));
}

TEST(Facilities, OpenerRecordsAllowedAddressesAndRefusesOthers) {
    Facilities f(true);
    EXPECT_TRUE(f.call("opener.openUrl", Json::parse(R"({"url":"https://example.org/vote"})")).ok());
    auto refused = f.call("opener.openUrl", Json::parse(R"({"url":"file:///etc/passwd"})"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Not allowed to open url file:///etc/passwd: only http, https, mailto and tel addresses may be opened");
    auto invalid = f.call("opener.openUrl", Json::parse(R"({"url":"https://exa mple.org/"})"));
    EXPECT_FALSE(invalid.ok());
    EXPECT_FALSE(f.call("opener.openUrl", Json::parse(R"({"url":5})")).ok());
    // Of the four calls only the first was accepted. The refused scheme, the address with a space
    // and the number must leave no trace in the list.
    EXPECT_EQ(f.call("test.openedUrls", Json::object()).value(), Json::parse(R"(["https://example.org/vote"])"));
}

TEST(Facilities, TestHooksAnswerOnlyUnderAutomation) {
    Facilities f(false);
    auto queued = f.call("test.queueDialogAnswers", Json::parse(R"({"answers":[]})"));
    ASSERT_FALSE(queued.ok());
    // This text, and not "not registered", shows that the test facilities are registered in both
    // modes and that the refusal comes from the missing hooks.
    EXPECT_EQ(queued.error(), "test hooks exist only under --automation");
    EXPECT_FALSE(f.call("test.openedUrls", Json::object()).ok());
    auto focus = f.call("test.focusWindow", Json::object());
    ASSERT_FALSE(focus.ok());
    EXPECT_EQ(focus.error(), "test hooks exist only under --automation");
}

}  // namespace
}  // namespace brisvale::platform
