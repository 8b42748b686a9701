// Taking several arguments at once: every kind, the order, and the first failure deciding.
#include <gtest/gtest.h>

#include "lib/bridge/take.h"

namespace brisvale {
namespace {

// The command name needs no entry in the command table: take works on the arguments alone, so a
// made-up name such as "mixed" does as well.
CommandArgs args_of(const char* command, const char* json) {
    return CommandArgs(command, CommandPayload::json(Json::parse(json)));
}

// Each kind fills the tuple position at which it was given, with its own type: a text, a bool, an
// optional text, a list of texts and an optional JSON value. The key "unused" is asked for by no
// kind and does no harm.
TEST(Take, YieldsEveryKindInTheOrderGiven) {
    auto args = args_of("mixed", R"({"installDir":"/games/wow","enabled":true,"selectedLocale":"deDE",
                                     "args":["-console","x"],"body":{"a":1},"unused":5})");
    auto taken = take(args, text("installDir"), flag("enabled"), optional_text("selectedLocale"), text_list("args"),
                      optional_json("body"));
    ASSERT_TRUE(taken.ok()) << taken.error();
    // The names refer to the tuple inside taken and do not copy it, so they are valid only as long
    // as taken is.
    auto& [install_dir, enabled, locale, list, body] = *taken;
    EXPECT_EQ(install_dir, "/games/wow");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(locale, std::optional<std::string>("deDE"));
    EXPECT_EQ(list, (std::vector<std::string>{"-console", "x"}));
    // Has to stop the test when empty, because the next line reads through the optional.
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->dump(), R"({"a":1})");
}

TEST(Take, OptionalKindsAreAbsentWhenMissingOrNull) {
    for (const char* payload : {R"({})", R"({"selectedLocale":null,"body":null})"}) {
        auto taken = take(args_of("patcher_check", payload), optional_text("selectedLocale"), optional_json("body"));
        ASSERT_TRUE(taken.ok()) << payload;
        EXPECT_FALSE(std::get<0>(*taken).has_value()) << payload;
        EXPECT_FALSE(std::get<1>(*taken).has_value()) << payload;
    }
}

// With no kinds there is nothing that could fail, so the result is ok whatever the payload holds.
TEST(Take, NoKindsTakesNothing) {
    auto taken = take(args_of("auth_has_token", R"({"ignored":1})"));
    EXPECT_TRUE(taken.ok());
}

// Each row sends a payload in which several arguments are wrong; the answer names the first of
// them in the order the kinds were given, never a later one.
TEST(Take, TheFirstFailingArgumentDecides) {
    // The rows move the failure along the order installDir, enabled, locale, args. In the second
    // row all four are wrong or missing and installDir is named; in the fourth the first two pass,
    // so the locale 3 is named although args is wrong too. The last two rows leave out locale,
    // which is optional and therefore passes, and fail on args.
    struct Case {
        const char* payload;
        const char* error;
    } cases[] = {
        {R"({})",
         "invalid args `installDir` for command `wod_hd_set_enabled`: command wod_hd_set_enabled missing required key "
         "installDir"},
        {R"({"enabled":"yes","locale":3,"args":[1]})",
         "invalid args `installDir` for command `wod_hd_set_enabled`: command wod_hd_set_enabled missing required key "
         "installDir"},
        {R"({"installDir":"d","enabled":"yes","locale":3})",
         "invalid args `enabled` for command `wod_hd_set_enabled`: invalid type: string \"yes\", expected a boolean"},
        {R"({"installDir":"d","enabled":false,"locale":3,"args":[1]})",
         "invalid args `locale` for command `wod_hd_set_enabled`: invalid type: integer `3`, expected a string"},
        {R"({"installDir":"d","enabled":false,"args":["a",1]})",
         "invalid args `args` for command `wod_hd_set_enabled`: invalid type: integer `1`, expected a string"},
        {R"({"installDir":"d","enabled":false})",
         "invalid args `args` for command `wod_hd_set_enabled`: command wod_hd_set_enabled missing required key args"},
    };
    for (const auto& c : cases) {
        auto taken = take(args_of("wod_hd_set_enabled", c.payload), text("installDir"), flag("enabled"),
                          optional_text("locale"), text_list("args"));
        ASSERT_FALSE(taken.ok()) << c.payload;
        EXPECT_EQ(taken.error(), c.error) << c.payload;
    }
}

// An argument kind that counts its reads: the ones after a failure are never looked at.
struct CountedText {
    using value_type = std::string;
    // A view, so the text it names must outlive the kind; the string literals used below do.
    std::string_view key;
    // The count lives outside the object because read is const, and because all the kinds of one
    // take call have to add to the same number.
    int* reads;
    // Together with value_type this is all that take needs of a kind, so a test can pass its own.
    // The error is the finished message, which take hands on unchanged.
    Result<value_type, std::string> read(const CommandArgs& args) const {
        // Counted before the read, so that a read that fails is counted as well.
        ++*reads;
        return args.text(key);
    }
};

TEST(Take, StopsReadingAtTheFirstFailure) {
    int reads = 0;
    auto taken = take(args_of("realmlist_write", R"({"installDir":"d"})"), CountedText{"installDir", &reads},
                      CountedText{"server", &reads}, CountedText{"never", &reads});
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(
        taken.error(),
        "invalid args `server` for command `realmlist_write`: command realmlist_write missing required key server");
    // installDir is read and passes, server is read and fails, and the third kind is not touched:
    // 2 reads, where going on after the failure would give 3.
    EXPECT_EQ(reads, 2);
}

// The second kind would fail in the same way, but only installDir is named.
TEST(Take, ABytesPayloadFailsOnTheFirstArgument) {
    auto taken = take(CommandArgs("backup_wtf", CommandPayload::bytes()), text("installDir"), text("outPath"));
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(),
              "invalid args `installDir` for command `backup_wtf`: command backup_wtf expected a value for key "
              "installDir but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace brisvale
