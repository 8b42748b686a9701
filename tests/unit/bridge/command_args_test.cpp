/*
 * Checks how a single argument is read out of a command's payload, and the exact wording of each
 * refusal. Most tests parse a literal JSON payload through args_of, call one typed reader such as
 * text or boolean, and compare either the value or the whole error string. The bytes payload and
 * the very long text are built by hand because no short JSON literal can express them. Only the
 * wipe test changes the arguments it has read, so its checks depend on their order.
 */
#include <gtest/gtest.h>

#include "lib/bridge/command_args.h"

namespace brisvale {
namespace {

// Builds the arguments directly, without the dispatcher, so no handler runs and a test sees
// nothing but the reader's own answer.
CommandArgs args_of(const char* command, const char* json) {
    return CommandArgs(command, CommandPayload::json(Json::parse(json)));
}

// Pins three rules besides the wording. Unknown extra keys are ignored, but the wanted key must
// match exactly: install_dir does not stand in for installDir, and an array payload counts as
// lacking the key. A null is present with the wrong type, so a required text reports it
// differently from a missing key. A number keeps its JSON form, so 2.0 is reported as a floating
// point `2.0` and not as the integer 2.
TEST(CommandArgs, TextTable) {
    struct Case {
        const char* payload;
        const char* expected_error;  // nullptr: ok with "C:/Games"
    } cases[] = {
        {R"({"installDir":"C:/Games"})", nullptr},
        {R"({"installDir":"C:/Games","extra":1})", nullptr},
        {R"({})",
         "invalid args `installDir` for command `client_present`: command client_present missing required key "
         "installDir"},
        {R"({"install_dir":"x"})",
         "invalid args `installDir` for command `client_present`: command client_present missing required key "
         "installDir"},
        {R"([])",
         "invalid args `installDir` for command `client_present`: command client_present missing required key "
         "installDir"},
        {R"({"installDir":null})",
         "invalid args `installDir` for command `client_present`: invalid type: null, expected a string"},
        {R"({"installDir":5})",
         "invalid args `installDir` for command `client_present`: invalid type: integer `5`, expected a string"},
        {R"({"installDir":-5})",
         "invalid args `installDir` for command `client_present`: invalid type: integer `-5`, expected a string"},
        {R"({"installDir":1.5})",
         "invalid args `installDir` for command `client_present`: invalid type: floating point `1.5`, expected a "
         "string"},
        {R"({"installDir":2.0})",
         "invalid args `installDir` for command `client_present`: invalid type: floating point `2.0`, expected a "
         "string"},
        {R"({"installDir":true})",
         "invalid args `installDir` for command `client_present`: invalid type: boolean `true`, expected a string"},
        {R"({"installDir":[]})",
         "invalid args `installDir` for command `client_present`: invalid type: sequence, expected a string"},
        {R"({"installDir":{}})",
         "invalid args `installDir` for command `client_present`: invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        // The CommandArgs is a temporary that is gone after this line, so r has to hold its own
        // text and not a view into the payload.
        auto r = args_of("client_present", c.payload).text("installDir");
        if (c.expected_error) {
            // ASSERT and not EXPECT, because the next line reads error(), which has a meaning only
            // on a failed result.
            ASSERT_FALSE(r.ok()) << c.payload;
            EXPECT_EQ(r.error(), c.expected_error) << c.payload;
        } else {
            ASSERT_TRUE(r.ok()) << c.payload << ": " << r.error();
            EXPECT_EQ(r.value(), "C:/Games");
        }
    }
}

// Parsing turns the payload's escapes into real quotes and a real line break. The error has to
// escape them again, so the quoted value keeps clear bounds and the message stays on one line.
TEST(CommandArgs, StringsAreDescribedQuotedAndEscaped) {
    auto r = args_of("wod_hd_set_enabled", R"({"enabled":"yes \"now\"\n"})").boolean("enabled");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "invalid args `enabled` for command `wod_hd_set_enabled`: invalid type: string \"yes \\\"now\\\"\\n\", "
              "expected a boolean");
}

// The result has two layers: the outer one says whether the value was acceptable, the inner
// optional whether there was one. A wrong type such as 3 therefore fails the outer layer and is
// not passed off as absent.
TEST(CommandArgs, OptionalTextTreatsNullAndMissingAsAbsent) {
    EXPECT_FALSE(args_of("patcher_check", R"({})").optional_text("selectedLocale").value().has_value());
    EXPECT_FALSE(
        args_of("patcher_check", R"({"selectedLocale":null})").optional_text("selectedLocale").value().has_value());
    EXPECT_EQ(*args_of("patcher_check", R"({"selectedLocale":"deDE"})").optional_text("selectedLocale").value(),
              "deDE");
    auto bad = args_of("patcher_check", R"({"selectedLocale":3})").optional_text("selectedLocale");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(
        bad.error(),
        "invalid args `selectedLocale` for command `patcher_check`: invalid type: integer `3`, expected a string");
}

TEST(CommandArgs, OptionalJsonPassesEveryNonNullValue) {
    EXPECT_FALSE(args_of("cms_fetch", R"({})").optional_json("body").value().has_value());
    EXPECT_FALSE(args_of("cms_fetch", R"({"body":null})").optional_json("body").value().has_value());
    // These values are false, zero or empty, yet each counts as present. A reader that tested for
    // emptiness instead of null would lose them.
    for (const char* p : {R"({"body":false})", R"({"body":0})", R"({"body":""})", R"({"body":[]})", R"({"body":{}})"}) {
        auto r = args_of("cms_fetch", p).optional_json("body");
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value().has_value()) << p;
        EXPECT_EQ(*r.value(), Json::parse(p)["body"]);
    }
}

// An empty list is valid, and a bare text is not taken as a list of one. For ["a",5] the error
// names the key `args` and the offending 5, but not its position in the list.
TEST(CommandArgs, TextListChecksEveryElement) {
    EXPECT_TRUE(args_of("launch_game", R"({"args":[]})").text_list("args").value().empty());
    auto two = args_of("launch_game", R"({"args":["-console","x"]})").text_list("args");
    ASSERT_TRUE(two.ok());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(two.value(), (std::vector<std::string>{"-console", "x"}));
    auto bad = args_of("launch_game", R"({"args":["a",5]})").text_list("args");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(),
              "invalid args `args` for command `launch_game`: invalid type: integer `5`, expected a string");
    auto not_list = args_of("launch_game", R"({"args":"a"})").text_list("args");
    ASSERT_FALSE(not_list.ok());
    EXPECT_EQ(not_list.error(),
              "invalid args `args` for command `launch_game`: invalid type: string \"a\", expected a sequence");
}

TEST(CommandArgs, BytesPayloadFailsEveryArgument) {
    CommandArgs args("client_present", CommandPayload::bytes());
    auto r = args.text("installDir");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "invalid args `installDir` for command `client_present`: command client_present expected a value for key "
              "installDir but the IPC call used a bytes payload");
    // An optional argument fails here too: with a bytes payload there are no keys to look up,
    // which is not the same as a JSON object that lacks one.
    EXPECT_FALSE(args.optional_text("selectedLocale").ok());
}

TEST(CommandArgs, WipeTextZeroesOnlyThatTextInPlace) {
    auto args = args_of("auth_login", R"({"username":"bram","password":"hunter2","remember":true,"n":5})");
    EXPECT_EQ(args.text("password").value(), "hunter2");
    args.wipe_text("password");
    // "hunter2" has 7 characters, so 7 zero bytes remain: the length is kept and the key still
    // reads as a text. The count constructor is needed because a string built from a plain literal
    // would end at the first zero.
    EXPECT_EQ(args.text("password").value(), std::string(7, '\0'));
    EXPECT_EQ(args.text("username").value(), "bram");

    // Absent keys, non-texts and byte payloads are left alone.
    args.wipe_text("missing");
    args.wipe_text("n");
    args.wipe_text("remember");
    EXPECT_EQ(args.boolean("remember").value(), true);
    EXPECT_EQ(args.optional_json("n").value(), Json(5));
    CommandArgs bytes("auth_login", CommandPayload::bytes());
    // Wiping has to return quietly when the payload has no keys, and the read after it still fails
    // as for any bytes payload.
    bytes.wipe_text("password");
    EXPECT_FALSE(bytes.text("password").ok());
}

// The error keeps the first 1024 bytes and then gives the full size, 10 * 1024 * 1024 = 10485760,
// inside the closing quote. The answer to the page thus stays short however large the argument
// was.
TEST(CommandArgs, AHugeArgumentIsQuotedCutInItsError) {
    const std::string huge(10 * 1024 * 1024, 'y');
    auto r = CommandArgs("wod_hd_set_enabled", CommandPayload::json(Json{{"enabled", huge}})).boolean("enabled");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "invalid args `enabled` for command `wod_hd_set_enabled`: invalid type: string \"" +
                             std::string(1024, 'y') + "\u2026(cut, 10485760 bytes)\", expected a boolean");
}

}  // namespace
}  // namespace brisvale
