// The six commands as the bridge calls them: argument order, argument errors and answers.
#include <gtest/gtest.h>

#include "auth_test_support.h"
#include "commands/auth/auth_commands.h"
#include "support/recording_app.h"

namespace brisvale::auth {
namespace {

using testing::site;

// Calls the command handlers directly with a JSON payload and compares the reply or error text
// they answer with. The first tests provoke failures, from arguments that are missing or mistyped
// to sign-ins that cannot succeed, and check what is reported and what is left in the arguments.
// The AuthCommands tests talk to the test web site, where a session gained by one call is used by
// the next, so the order of calls within a test matters. This helper takes over the payload and
// drops the arguments on return, leaving only the reply to inspect.
CommandReply call(CommandHandler handler, const char* command, Json payload) {
    test::SilentApp app;
    return handler(CommandArgs(command, CommandPayload::json(std::move(payload))), app);
}

struct ArgCase {
    CommandHandler handler;
    const char* command;
    const char* payload;
    const char* error;
};

// Only the first failing argument is reported: the first payload lacks cmsBase and has numbers for
// method and path, yet the error names cmsBase alone. A null for a required string is a type
// error, not a missing key. Key names must match exactly, so "cms_base" does not stand in for
// cmsBase.
TEST(AuthHandlers, TakeTheirArgumentsInOrderAndReportTheFirstFailure) {
    const ArgCase cases[] = {
        {cms_fetch, "cms_fetch", R"({"method":1,"path":2})",
         "invalid args `cmsBase` for command `cms_fetch`: command cms_fetch missing required key cmsBase"},
        {cms_fetch, "cms_fetch", R"({"cmsBase":"x","method":"GET"})",
         "invalid args `path` for command `cms_fetch`: command cms_fetch missing required key path"},
        {cms_fetch, "cms_fetch", R"({"cmsBase":"x","method":null,"path":"/"})",
         "invalid args `method` for command `cms_fetch`: invalid type: null, expected a string"},
        {auth_login, "auth_login", R"({"cmsBase":"x","username":"u","password":"p","remember":"yes"})",
         "invalid args `remember` for command `auth_login`: invalid type: string \"yes\", expected a boolean"},
        {auth_login_2fa, "auth_login_2fa", R"({"cmsBase":"x","code":"1","username":"u","remember":true})",
         "invalid args `pendingToken` for command `auth_login_2fa`: command auth_login_2fa missing required key "
         "pendingToken"},
        {auth_logout, "auth_logout", R"({"cms_base":"x"})",
         "invalid args `cmsBase` for command `auth_logout`: command auth_logout missing required key cmsBase"},
        {auth_me, "auth_me", R"({"cmsBase":5})",
         "invalid args `cmsBase` for command `auth_me`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        auto got = call(c.handler, c.command, Json::parse(c.payload));
        ASSERT_FALSE(got.ok()) << c.command << " " << c.payload;
        EXPECT_EQ(got.error(), c.error);
    }
}

// The password and the second-factor code are zeroed in the call's arguments once taken, whatever
// the outcome (here: no web site listens on the discard port, or no sign-in is pending).
TEST(AuthHandlers, ZeroTheSecretsInTheCallsArguments) {
    struct Case {
        CommandHandler handler;
        const char* command;
        // The argument expected to be overwritten; the test uses it to look up the value both
        // before and after the call.
        const char* secret_key;
        Json payload;
    };
    const Case cases[] = {
        {auth_login,
         "auth_login",
         "password",
         {{"cmsBase", "http://127.0.0.1:9"}, {"username", "u"}, {"password", "hunter2"}, {"remember", false}}},
        {auth_login_2fa,
         "auth_login_2fa",
         "code",
         {{"cmsBase", "http://127.0.0.1:9"},
          {"pendingToken", "p"},
          {"code", "246810"},
          {"username", "u"},
          {"remember", false}}},
        // An argument error after the secret was read still leaves it zeroed.
        {auth_login, "auth_login", "password", {{"cmsBase", "x"}, {"username", "u"}, {"password", "hunter2"}}},
    };
    for (const auto& c : cases) {
        // Measured on the table's own payload, which the handler never touches: 7 for "hunter2", 6
        // for "246810".
        const std::size_t length = c.payload[c.secret_key].get<std::string>().size();
        // Built here and not through call(), because the arguments must outlive the handler to be
        // examined. The payload is passed as a copy.
        CommandArgs args(c.command, CommandPayload::json(c.payload));
        test::SilentApp app;
        EXPECT_FALSE(c.handler(args, app).ok()) << c.command;
        // The value is overwritten in place, so it keeps its length and reads as that many zero
        // bytes, not as an empty string.
        EXPECT_EQ(args.text(c.secret_key).value(), std::string(length, '\0')) << c.command;
        // Arguments that are not secret keep their value, which shows that the wipe is limited to
        // the one key.
        EXPECT_EQ(args.text("username").value(), "u") << c.command;
    }
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class AuthCommands : public testing::SessionTest {};

// Follows one session through its states: none, waiting for the second factor, signed in, signed
// out. Each step builds on the one before, so a failed reply stops the test. The unknown key in
// the first payload shows that extra arguments are ignored.
TEST_F(AuthCommands, CarryASessionFromSignInToSignOut) {
    auto token = call(auth_has_token, "auth_has_token", Json::parse(R"({"ignored":1})"));
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token->dump(), "false");

    auto first = call(auth_login, "auth_login",
                      {{"cmsBase", site().origin()},
                       {"username", "bram"},
                       {"password", "s3cret-pass-\xC3\xA4\xC3\xB6\xC3\xBC"},
                       {"remember", false}});
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ((*first)["kind"], "needs2fa");
    // A token is reported as soon as the password is accepted, while the second factor is still
    // outstanding. So "true" here does not yet mean that the sign-in is complete.
    EXPECT_EQ(call(auth_has_token, "auth_has_token", Json::object())->dump(), "true");

    // The reply spells the key pending_token, the argument pendingToken. The value must come from
    // the first answer, which ties this call to the sign-in it completes.
    auto second = call(auth_login_2fa, "auth_login_2fa",
                       {{"cmsBase", site().origin()},
                        {"pendingToken", (*first)["pending_token"]},
                        {"code", "246810"},
                        {"username", "bram"},
                        {"remember", false}});
    ASSERT_TRUE(second.ok()) << second.error();
    // Comparing the whole text also catches an additional key, which a check of single fields
    // would miss.
    EXPECT_EQ(second->dump(), R"({"kind":"ok","username":"bram"})");

    auto me =
        call(cms_fetch, "cms_fetch", {{"cmsBase", site().origin()}, {"method", "GET"}, {"path", "/launcher_api/me"}});
    ASSERT_TRUE(me.ok()) << me.error();
    EXPECT_EQ(me->dump(), R"({"displayName":"Bram Ironfist","has2fa":true,"username":"bram"})");

    // The dedicated command and the general fetch of the same path must give the same JSON, text
    // for text.
    auto me_direct = call(auth_me, "auth_me", {{"cmsBase", site().origin()}});
    ASSERT_TRUE(me_direct.ok()) << me_direct.error();
    EXPECT_EQ(me_direct->dump(), me->dump());

    auto out = call(auth_logout, "auth_logout", {{"cmsBase", site().origin()}});
    ASSERT_TRUE(out.ok());
    // A successful sign-out has no data to return, so the reply is a JSON null.
    EXPECT_TRUE(out->is_null());
    EXPECT_EQ(call(auth_has_token, "auth_has_token", Json::object())->dump(), "false");
}

// A null body means no body at all, so neither content nor a Content-Type is sent. The value false
// is a body like any other and goes out as the text "false"; a check for truthiness would lose it.
TEST_F(AuthCommands, CmsFetchPassesABodyOfFalseAndIgnoresNull) {
    // The script's name becomes the last part of the path below /scripted/, and this one script
    // answers both requests.
    site().script("handler-body", {{"status", 200}, {"body", "{}"}});
    auto base = site().origin();
    ASSERT_TRUE(call(cms_fetch, "cms_fetch",
                     {{"cmsBase", base}, {"method", "POST"}, {"path", "/scripted/handler-body"}, {"body", nullptr}})
                    .ok());
    ASSERT_TRUE(call(cms_fetch, "cms_fetch",
                     {{"cmsBase", base}, {"method", "POST"}, {"path", "/scripted/handler-body"}, {"body", false}})
                    .ok());
    auto sent = site().requests("/scripted/handler-body");
    // The count is asserted first because the lines below index into the list, which is in sending
    // order.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["body"], "");
    EXPECT_FALSE(testing::has_logged_header(sent[0], "Content-Type"));
    EXPECT_EQ(sent[1]["body"], "false");
}

// The space makes "GE T" an invalid token. The reply's error is the plain message of the
// AuthError, including its prefix, with no wording added for the command as argument errors have.
TEST_F(AuthCommands, AnErrorAnswersWithItsMessage) {
    auto got = call(cms_fetch, "cms_fetch", {{"cmsBase", site().origin()}, {"method", "GE T"}, {"path", "/x"}});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "couldn't parse CMS response: invalid HTTP method");
}

}  // namespace
}  // namespace brisvale::auth
