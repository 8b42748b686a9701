// The command table as the page sees it: every name, how it runs, and the first argument each one
// takes, checked through the real dispatcher with payloads that fail before any handler work.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "dispatch_and_wait.h"
#include "lib/bridge/dispatch.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

using test::dispatch_and_wait;

// What one command is expected to look like. The values are written out here and not taken from
// command_table(), so a change in the table fails until its row is changed as well.
struct Row {
    const char* name;
    RunMode mode;
    const char* first_key;  // nullptr: takes no argument
};

// The order of the rows has no meaning, since they are looked up by name, but each name may appear
// only once or the size check below proves less. first_key has to be the argument the command
// reads first, not just one it requires, because a refusal names the first one that fails.
constexpr Row kRows[] = {
    {"auth_me", RunMode::Task, "cmsBase"},
    {"cms_fetch", RunMode::Task, "cmsBase"},
    {"auth_login", RunMode::Task, "cmsBase"},
    {"auth_login_2fa", RunMode::Task, "cmsBase"},
    {"auth_logout", RunMode::Task, "cmsBase"},
    {"auth_has_token", RunMode::Task, nullptr},
    {"backup_wtf", RunMode::Task, "installDir"},
    {"restore_wtf", RunMode::Task, "installDir"},
    {"patcher_check", RunMode::Task, "installDir"},
    {"patcher_run", RunMode::Task, "installDir"},
    {"patcher_repair", RunMode::Task, "installDir"},
    {"patcher_cancel", RunMode::Immediate, nullptr},
    {"client_install", RunMode::Task, "installDir"},
    {"client_install_cancel", RunMode::Immediate, nullptr},
    {"client_present", RunMode::Immediate, "installDir"},
    {"wod_hd_status", RunMode::Immediate, "installDir"},
    {"wod_hd_set_enabled", RunMode::Immediate, "installDir"},
    {"realmlist_read", RunMode::Task, "installDir"},
    {"realmlist_write", RunMode::Task, "installDir"},
    {"config_wtf_set_locale", RunMode::Task, "installDir"},
    {"cache_clear", RunMode::Task, "installDir"},
    {"launch_game", RunMode::Task, "installDir"},
    {"addon_list_enabled", RunMode::Task, "installDir"},
    {"addon_set_enabled", RunMode::Task, "installDir"},
};

// Equal sizes and a match for each row together prove that the table holds nothing else: 24
// distinct names found among 24 specs leave no room for an extra command or a repeated one.
TEST(CommandTable, HoldsExactlyTheTwentyFourCommandsWithTheirRunModes) {
    ASSERT_EQ(command_table().size(), std::size(kRows));
    for (const Row& row : kRows) {
        const CommandSpec* spec = nullptr;
        for (const auto& s : command_table()) {
            if (s.name == row.name) spec = &s;
        }
        // Stops here when the name is not in the table, as the next line would follow a null
        // pointer.
        ASSERT_NE(spec, nullptr) << row.name;
        EXPECT_EQ(spec->mode, row.mode) << row.name;
    }
}

TEST(CommandTable, EmptyPayloadFailsOnTheFirstArgument) {
    for (const Row& row : kRows) {
        // Commands without arguments are left out, since an empty payload is valid for them and
        // their handlers would really run; patcher_cancel, for one, would set its flag.
        if (!row.first_key) continue;
        auto outcome = dispatch_and_wait(row.name, CommandPayload::json(Json::object()));
        ASSERT_FALSE(outcome.reply.ok()) << row.name;
        EXPECT_EQ(outcome.reply.error(),
                  fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", row.first_key,
                              row.name, row.name, row.first_key));
        // Checks the mode by its effect and not by the table's label: an Immediate command answers
        // on the thread that called it, a Task on another one. This holds even for a call refused
        // over its arguments.
        EXPECT_EQ(outcome.answered_on_calling_thread, row.mode == RunMode::Immediate) << row.name;
    }
}

// A bytes payload holds no keys at all, yet the error still names the first argument, and it
// blames the kind of payload instead of reporting a missing key.
TEST(CommandTable, BytesPayloadIsRefusedByEveryCommandThatTakesArguments) {
    for (const Row& row : kRows) {
        if (!row.first_key) continue;
        auto outcome = dispatch_and_wait(row.name, CommandPayload::bytes());
        ASSERT_FALSE(outcome.reply.ok()) << row.name;
        EXPECT_EQ(outcome.reply.error(),
                  fmt::format("invalid args `{}` for command `{}`: command {} expected a value for key {} but the IPC "
                              "call used a bytes payload",
                              row.first_key, row.name, row.name, row.first_key));
    }
}

// Each row pins one step of the order or of the type checks. The first sends a wrong manifestUrl
// and no installDir, and installDir is the one reported, so it is read first. In the launch_game
// row the folder and the first list element pass, and the 1 behind them is refused. In the last
// row a null expectedSha256 is accepted as absent, which leaves the missing zipUrl as the failure.
TEST(CommandTable, LaterArgumentsAreCheckedInOrder) {
    struct Case {
        const char* name;
        const char* payload;
        const char* error;
    } cases[] = {
        {"patcher_check", R"({"manifestUrl":5})",
         "invalid args `installDir` for command `patcher_check`: command patcher_check missing required key "
         "installDir"},
        {"wod_hd_set_enabled", R"({"installDir":"/nonexistent","enabled":"yes"})",
         "invalid args `enabled` for command `wod_hd_set_enabled`: invalid type: string \"yes\", expected a boolean"},
        {"launch_game", R"({"installDir":"/nonexistent","args":["-x",1]})",
         "invalid args `args` for command `launch_game`: invalid type: integer `1`, expected a string"},
        {"auth_login", R"({"cmsBase":"http://127.0.0.1:9","username":"a","password":"b"})",
         "invalid args `remember` for command `auth_login`: command auth_login missing required key remember"},
        {"auth_login_2fa", R"({"cmsBase":"http://127.0.0.1:9","pendingToken":"t","code":"1","remember":true})",
         "invalid args `username` for command `auth_login_2fa`: command auth_login_2fa missing required key username"},
        {"addon_set_enabled", R"({"installDir":"/nonexistent","addonId":"x","enabled":null})",
         "invalid args `enabled` for command `addon_set_enabled`: invalid type: null, expected a boolean"},
        {"realmlist_write", R"({"installDir":"/nonexistent"})",
         "invalid args `server` for command `realmlist_write`: command realmlist_write missing required key server"},
        {"client_install", R"({"installDir":"/nonexistent","expectedSha256":null})",
         "invalid args `zipUrl` for command `client_install`: command client_install missing required key zipUrl"},
    };
    for (const auto& c : cases) {
        auto outcome = dispatch_and_wait(c.name, CommandPayload::json(Json::parse(c.payload)));
        ASSERT_FALSE(outcome.reply.ok()) << c.name;
        EXPECT_EQ(outcome.reply.error(), c.error);
    }
}

// A missing or null optional text is absent: the call gets past its arguments and the handler's
// own answer comes back (here its failure on a folder or server that is not there).
TEST(CommandTable, MissingOrNullOptionalTextLetsTheHandlerRun) {
    TempDir install;  // the patch check creates its folder before it asks the server
    const std::string dir = install.path().string();
    // The rows come in pairs: the same call once without the optional key and once with it set to
    // null. Both must reach the same answer, which shows that the two forms are treated alike.
    struct Case {
        const char* name;
        // A Json and not a literal text, because the temporary folder's path is known only at run
        // time. The nested braces of key and value become a JSON object, and nullptr becomes null.
        Json payload;
        // Only the beginning is compared; what follows the colon is left open.
        const char* answer_prefix;
    } cases[] = {
        {"client_install",
         {{"installDir", "/no/such/brisvale/folder"}, {"zipUrl", "http://127.0.0.1:9/c.zip"}},
         "install root does not exist: "},
        {"client_install",
         {{"installDir", "/no/such/brisvale/folder"},
          {"zipUrl", "http://127.0.0.1:9/c.zip"},
          {"expectedSha256", nullptr}},
         "install root does not exist: "},
        {"patcher_check",
         {{"installDir", dir}, {"manifestUrl", "http://127.0.0.1:9/m.json"}},
         "couldn't reach manifest server: "},
        {"patcher_check",
         {{"installDir", dir}, {"manifestUrl", "http://127.0.0.1:9/m.json"}, {"selectedLocale", nullptr}},
         "couldn't reach manifest server: "},
    };
    for (const auto& c : cases) {
        auto outcome = dispatch_and_wait(c.name, CommandPayload::json(c.payload));
        // The payload is printed and not the name, since two rows share each name and only the
        // payload tells them apart.
        ASSERT_FALSE(outcome.reply.ok()) << c.payload.dump();
        EXPECT_TRUE(outcome.reply.error().starts_with(c.answer_prefix))
            << c.payload.dump() << " -> " << outcome.reply.error();
    }
}

// A folder that is not there is a state the page can show, so the call succeeds with the text
// "missing". The command's argument errors are a separate matter: they come back as failures
// before the folder is looked at.
TEST(CommandTable, HdStatusOfAMissingFolderIsMissingNotAnError) {
    auto outcome =
        dispatch_and_wait("wod_hd_status", CommandPayload::json(Json{{"installDir", "/no/such/brisvale/folder"}}));
    ASSERT_TRUE(outcome.reply.ok());
    EXPECT_EQ(outcome.reply.value(), Json("missing"));
    // Here an Immediate command answers on the calling thread after its handler has run, where the
    // empty payload test sees only refused calls.
    EXPECT_TRUE(outcome.answered_on_calling_thread);
}

}  // namespace
}  // namespace brisvale
