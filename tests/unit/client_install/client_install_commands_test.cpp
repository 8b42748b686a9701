#include "commands/client_install/client_install_commands.h"

#include <gtest/gtest.h>

#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::client_install {
namespace {

CommandArgs args(const char* command, Json payload) {
    return CommandArgs(command, CommandPayload::json(std::move(payload)));
}

TEST(ClientInstallCommands, ArgumentsAreTakenInOrderAndTheFirstErrorIsAnswered) {
    test::SilentApp app;
    struct Case {
        CommandHandler handler;
        const char* command;
        Json payload;
        std::string error;
    };
    const Case cases[] = {
        {client_present_command, "client_present", Json::object(),
         "invalid args `installDir` for command `client_present`: command client_present missing required key "
         "installDir"},
        {wod_hd_status_command, "wod_hd_status", Json{{"installDir", 5}},
         "invalid args `installDir` for command `wod_hd_status`: invalid type: integer `5`, expected a string"},
        {wod_hd_set_enabled_command, "wod_hd_set_enabled", Json{{"installDir", "/x"}, {"enabled", "yes"}},
         "invalid args `enabled` for command `wod_hd_set_enabled`: invalid type: string \"yes\", expected a boolean"},
        {client_install_command, "client_install", Json{{"installDir", "/x"}},
         "invalid args `zipUrl` for command `client_install`: command client_install missing required key zipUrl"},
        {client_install_command, "client_install",
         Json{{"installDir", "/x"}, {"zipUrl", "http://127.0.0.1:1/"}, {"expectedSha256", 1}},
         "invalid args `expectedSha256` for command `client_install`: invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        auto reply = c.handler(args(c.command, c.payload), app);
        ASSERT_FALSE(reply.ok()) << c.command;
        EXPECT_EQ(reply.error(), c.error);
    }
}

TEST(ClientInstallCommands, RepliesAreJsonValuesOrErrorTexts) {
    test::SilentApp app;
    TempDir dir;
    const std::string root = dir.path().string();
    EXPECT_EQ(client_present_command(args("client_present", {{"installDir", root}}), app).value(), Json(false));
    EXPECT_EQ(wod_hd_status_command(args("wod_hd_status", {{"installDir", root + "/none"}}), app).value(),
              Json("missing"));
    EXPECT_EQ(wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", root}, {"enabled", false}}), app)
                  .value(),
              Json("disabled"));
    auto refused =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", root + "/none"}, {"enabled", true}}),
                                   app);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "install folder not found or inaccessible");
    auto install = client_install_command(args("client_install", {{"installDir", root + "/none"},
                                                                  {"zipUrl", "http://127.0.0.1:1/c.zip"},
                                                                  {"expectedSha256", nullptr}}),
                                          app);
    ASSERT_FALSE(install.ok());
    EXPECT_EQ(install.error(), "install root does not exist: " + root + "/none");

    const std::string huge = root + "/" + std::string(10 * 1024 * 1024, 'n');
    auto cut = client_install_command(args("client_install", {{"installDir", huge},
                                                              {"zipUrl", "http://127.0.0.1:1/c.zip"},
                                                              {"expectedSha256", nullptr}}),
                                      app);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), "install root does not exist: " + huge.substr(0, 1024) + "\u2026(cut, " +
                               std::to_string(huge.size()) + " bytes)");
}

}  // namespace
}  // namespace brisvale::client_install
