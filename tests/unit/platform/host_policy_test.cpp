/*
 * Checks the host's side of its dealings with the page: which addresses may be opened outside,
 * where the window may navigate, which messages count as calls and what text goes back. The page
 * script carries a token, a message is heard only with that token and from the page's own origin,
 * and its parsed call is answered with an envelope. The tests pass literal input to these
 * functions and compare verdicts or exact text, so a change of wording or key order fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/navigation_policy.h"
#include "platform/opener_policy.h"
#include "platform/page_message.h"
#include "platform/page_script.h"

namespace brisvale::platform {
namespace {

const std::vector<std::string> kSchemes = {"http", "https", "mailto", "tel"};

TEST(OpenerPolicy, OnlyWebMailAndPhoneAddressesOpen) {
    // The Windows path reads as an address with the scheme "C", and the paths starting with a
    // slash have no scheme. An allowed scheme is not enough either: a line break, a space or the
    // control character 0x7f anywhere in the address refuses it.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/vote", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:gm@example.org", true},
        {"tel:+4912345", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"C:\\Windows\\notepad.exe", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"steam://run/1", false},
        {"//example.org", false},
        {"", false},
        {"https://example.org/\nfile:///x", false},
        {"https://exa mple.org/", false},
        {"https://example.org/\x7f", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(check_openable_url(url, kSchemes).ok(), allowed) << url;
}

TEST(OpenerPolicy, RefusalNamesTheAddressAndTheRule) {
    auto refused = check_openable_url("file:///home", kSchemes);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Not allowed to open url file:///home: only http, https, mailto and tel addresses may be opened");

    // The prefix is 8 bytes and the filler 10 * 1024 * 1024 = 10485760, together 10485768. The
    // message keeps the first 1024 bytes and names the full length, so an enormous address cannot
    // make an enormous error.
    const std::string huge = "file:///" + std::string(10 * 1024 * 1024, 'u');
    auto cut = check_openable_url(huge, kSchemes);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), "Not allowed to open url " + huge.substr(0, 1024) + "\u2026(cut, 10485768 bytes)" +
                               ": only http, https, mailto and tel addresses may be opened");
}

TEST(NavigationPolicy, TheWindowStaysOnItsOwnOrigin) {
    struct Case {
        const char* uri;
        bool new_window;
        bool user;
        NavigationVerdict verdict;
    };
    // The origin must match as a whole: "localhost.evil" begins like the own host and is still
    // ignored. A web address goes to the outside only on a user's action or for a new window,
    // otherwise it is dropped. A new window is not granted even for the own origin, and file or
    // data addresses are ignored in every combination listed.
    const Case cases[] = {
        {"brisvale://localhost/index.html", false, false, NavigationVerdict::Allow},
        {"brisvale://localhost/armory/Someone", false, true, NavigationVerdict::Allow},
        {"about:blank", false, false, NavigationVerdict::Allow},
        {"brisvale://localhost.evil/x", false, false, NavigationVerdict::Ignore},
        {"brisvale://other/index.html", false, false, NavigationVerdict::Ignore},
        {"https://example.org/", false, true, NavigationVerdict::OpenExternally},
        {"https://example.org/", false, false, NavigationVerdict::Ignore},
        {"https://example.org/", true, false, NavigationVerdict::OpenExternally},
        {"http://127.0.0.1:8080/", true, true, NavigationVerdict::OpenExternally},
        {"file:///etc/passwd", false, true, NavigationVerdict::Ignore},
        {"file:///etc/passwd", true, true, NavigationVerdict::Ignore},
        {"brisvale://localhost/index.html", true, true, NavigationVerdict::Ignore},
        {"data:text/html,hi", false, true, NavigationVerdict::Ignore},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.user), c.verdict) << c.uri;
}

TEST(PageMessage, ReadsCommandAndFacilityCalls) {
    auto call = parse_page_message(R"({"t":"tok","kind":"invoke","name":"client_present","args":{"b":1,"a":2}})");
    ASSERT_TRUE(call.ok());
    EXPECT_EQ(call->kind, CallKind::Command);
    EXPECT_EQ(call->name, "client_present");
    ASSERT_TRUE(call->payload.value.has_value());
    // The keys come out as "b" then "a", as they were sent, so parsing must not sort them.
    EXPECT_EQ(call->payload.value->dump(), R"({"b":1,"a":2})");

    auto bytes = parse_page_message(R"({"t":"tok","kind":"invoke","name":"x","args":null,"bytes":true})");
    ASSERT_TRUE(bytes.ok());
    // With the bytes mark set the payload has no JSON value at all, which is different from a JSON
    // null.
    EXPECT_FALSE(bytes->payload.value.has_value());

    auto facility = parse_page_message(R"({"t":"tok","kind":"facility","name":"dialog.open","args":{}})");
    ASSERT_TRUE(facility.ok());
    EXPECT_EQ(facility->kind, CallKind::Facility);
}

TEST(PageMessage, MalformedCallsAreRefused) {
    // Besides broken JSON and wrong top-level types, this covers an unknown kind, a missing token
    // and a token that is a number. Each must come back as an error result and not as an
    // exception.
    for (const char* text : {"", "[]", "{}", R"({"t":"tok","kind":"other","name":"x"})",
                             R"({"kind":"invoke","name":"x"})", R"({"t":1,"kind":"invoke","name":"x"})", "{broken"}) {
        EXPECT_FALSE(parse_page_message(text).ok()) << text;
    }
}

TEST(PageMessage, OnlyTheOwnPageWithTheTokenIsHeard) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(message_from_own_page("brisvale://localhost/home", token, token));
    EXPECT_FALSE(message_from_own_page("http://127.0.0.1:9000/", token, token));
    EXPECT_FALSE(message_from_own_page("brisvale://localhost/home", "", token));
    // The two tokens differ only in the last digit, so a comparison that stops early would let
    // this pass.
    EXPECT_FALSE(message_from_own_page("brisvale://localhost/home", "0123456789abcdef0123456789abcdee", token));
    // An empty expected token matches nothing, not even an empty one; otherwise a host that had
    // not set its token yet would hear everybody.
    EXPECT_FALSE(message_from_own_page("brisvale://localhost/home", "", ""));
    EXPECT_FALSE(message_from_own_page("", token, token));
}

TEST(PageMessage, TokensAreFreshAndHex) {
    auto a = new_page_token();
    auto b = new_page_token();
    // 32 hex digits hold 128 bits. The digits must be lower case, as the check below allows no
    // others.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(PageMessage, ReplyEnvelopeCarriesValueOrPlainErrorText) {
    EXPECT_EQ(reply_envelope(CommandReply(Json(nullptr))), R"({"ok":true,"value":null})");
    Json record = Json::object();
    // "zeta" is set before "alpha" and must stay first in the reply, so objects keep their
    // insertion order on the way out too.
    record["zeta"] = 1;
    record["alpha"] = true;
    EXPECT_EQ(reply_envelope(CommandReply(record)), R"({"ok":true,"value":{"zeta":1,"alpha":true}})");
    // The error is a bare string and not an object, so the page receives the text itself.
    EXPECT_EQ(reply_envelope(CommandReply(Err(std::string("Command nope not found")))),
              R"({"ok":false,"error":"Command nope not found"})");
    EXPECT_EQ(command_not_found_text("Patcher_check"), "Command Patcher_check not found");
    // The name comes from the page and can be of any length. The reply repeats 1024 bytes of it
    // and gives the full 10485760.
    const std::string huge(10 * 1024 * 1024, 'c');
    EXPECT_EQ(command_not_found_text(huge),
              "Command " + std::string(1024, 'c') + "\u2026(cut, 10485760 bytes) not found");
    EXPECT_EQ(facility_not_found_text(huge),
              "Facility " + std::string(1024, 'c') + "\u2026(cut, 10485760 bytes) not found");
}

TEST(PageScript, CarriesTheTokenAndTestHooksOnlyUnderAutomation) {
    auto normal = page_script("feedface", false, PaintMode::composited);
    auto automated = page_script("feedface", true, PaintMode::composited);
    EXPECT_NE(normal.find("\"feedface\""), std::string::npos);
    // The script's text is the same in both modes except for the condition, so the test code is
    // present but not run in normal mode.
    EXPECT_NE(normal.find("if (false)"), std::string::npos);
    EXPECT_NE(automated.find("if (true)"), std::string::npos);
    EXPECT_EQ(normal.find("@TOKEN@"), std::string::npos);
    // Name and payload are both JSON text already and go into the call unchanged, which is why the
    // name is passed with its quotes. The check before the call makes the script do nothing on a
    // page that has not defined the function.
    EXPECT_EQ(event_script(R"("game:closed")", "null"),
              R"(window.__brisvaleDeliver && window.__brisvaleDeliver("game:closed", null);)");
}

TEST(PageScript, MarksTheRootOnlyWhenPaintedWithoutCompositing) {
    // The automation switch also produces "if (true)" or "if (false)". Searching for the condition
    // together with this statement makes sure that the paint mode's own condition is the one
    // checked, under both automation settings.
    const std::string mark = R"(document.documentElement.setAttribute("data-paint", "software");)";
    for (const bool automation : {false, true}) {
        const auto software = page_script("feedface", automation, PaintMode::software);
        const auto composited = page_script("feedface", automation, PaintMode::composited);
        EXPECT_NE(software.find("if (true) " + mark), std::string::npos) << automation;
        EXPECT_NE(composited.find("if (false) " + mark), std::string::npos) << automation;
        EXPECT_EQ(software.find("@SOFTWARE_PAINT@"), std::string::npos);
        EXPECT_EQ(composited.find("@SOFTWARE_PAINT@"), std::string::npos);
    }
}

}  // namespace
}  // namespace brisvale::platform

#include "platform/process_facility.h"

namespace brisvale::platform {
namespace {

TEST(ProcessArguments, AreThoseThisProcessWasStartedWith) {
    auto args = process_arguments();
    // The next line reads the first argument, so an empty list has to stop the test here.
    ASSERT_FALSE(args.empty());
    // The first argument is the program's path, which contains the test program's name wherever it
    // was built.
    EXPECT_NE(args[0].find("test_platform"), std::string::npos);
}

}  // namespace
}  // namespace brisvale::platform
