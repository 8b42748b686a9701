/*
 * Calls the command handlers directly with JSON payloads and compares their replies, values or
 * error texts, with exact expectations. The first two tests need no server: they stop at argument
 * decoding, at the folder check, or at an answer read from a nearly empty temporary folder. The
 * last test runs a real patch against a local mirror on a second thread and holds it in
 * mid-download while the main thread calls the HD commands on the same folder. The mirror's stall
 * and the recorded progress events are what bring the two threads into that order.
 */
#include "commands/client_install/client_install_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "commands/client_install/hd_toggle.h"
#include "commands/patcher/patcher_commands.h"
#include "support/digest.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"

namespace brisvale::client_install {
namespace {

CommandArgs args(const char* command, Json payload) {
    return CommandArgs(command, CommandPayload::json(std::move(payload)));
}

TEST(ClientInstallCommands, ArgumentsAreTakenInOrderAndTheFirstErrorIsAnswered) {
    test::SilentApp app;
    // The command name is passed along with the handler because the expected text repeats it, as
    // it does the name of the offending key.
    struct Case {
        CommandHandler handler;
        const char* command;
        Json payload;
        std::string error;
    };
    // Each payload is valid up to the key under test. In the third row "/x" is a proper string, so
    // decoding gets past installDir and fails on enabled; in the fourth, zipUrl is the key
    // reported although expectedSha256 is absent too.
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
        // Stops before error() is read from a reply that succeeded.
        ASSERT_FALSE(reply.ok()) << c.command;
        EXPECT_EQ(reply.error(), c.error);
    }
}

TEST(ClientInstallCommands, RepliesAreJsonValuesOrErrorTexts) {
    test::SilentApp app;
    TempDir dir;
    const std::string root = dir.path().string();
    EXPECT_EQ(client_present_command(args("client_present", {{"installDir", root}}), app).value(), Json(false));
    // For a missing folder the status is an ordinary value, while the switch below answers the
    // same situation with an error.
    EXPECT_EQ(wod_hd_status_command(args("wod_hd_status", {{"installDir", root + "/none"}}), app).value(),
              Json("missing"));
    // Switching off succeeds even though the folder holds no HD file at all.
    EXPECT_EQ(wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", root}, {"enabled", false}}), app)
                  .value(),
              Json("disabled"));
    auto refused =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", root + "/none"}, {"enabled", true}}),
                                   app);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "install folder not found or inaccessible");
    // A null expectedSha256 passes decoding like an absent one, so the call gets as far as the
    // folder check and fails there, not on the URL.
    auto install = client_install_command(args("client_install", {{"installDir", root + "/none"},
                                                                  {"zipUrl", "http://127.0.0.1:1/c.zip"},
                                                                  {"expectedSha256", nullptr}}),
                                          app);
    ASSERT_FALSE(install.ok());
    EXPECT_EQ(install.error(), "install root does not exist: " + root + "/none");

    // An error text must not carry a huge path whole. With a root of 20 bytes the path is 20 + 1 +
    // 10485760 = 10485781 bytes: the text keeps the first 1024 and then states the full size.
    const std::string huge = root + "/" + std::string(10 * 1024 * 1024, 'n');
    auto cut = client_install_command(args("client_install", {{"installDir", huge},
                                                              {"zipUrl", "http://127.0.0.1:1/c.zip"},
                                                              {"expectedSha256", nullptr}}),
                                      app);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), "install root does not exist: " + huge.substr(0, 1024) + "\u2026(cut, " +
                               std::to_string(huge.size()) + " bytes)");
}

// A patch run and the HD switch write the same files, so while a run works on the folder the
// switch is refused with the run's words, and the status moves nothing: an older ".disabled"
// file is read as switched off and left where it is until the run has ended.
TEST(ClientInstallCommands, TheHdSwitchIsRefusedWhileAPatchRunWritesTheFolder) {
    test::RecordingApp app;
    TempDir dir;
    // Both variables point into the temporary folder, so paths derived from them stay out of the
    // real user's folders.
    ScopedEnv appdata("APPDATA", dir.path().string());
    ScopedEnv home("HOME", dir.path().string());
    const auto install = dir.path() / "install";
    const std::string legacy = std::string(kHdPatchPath) + ".disabled";
    dir.write("install/" + legacy, std::string(2 << 20, 'h'));

    test::TestMirror mirror;
    const std::string bytes = test::noise(200000, 40);
    mirror.set_file("files/slow.bin", bytes);
    // Size and digest come from the very bytes the mirror serves, so the run can end in success
    // once the stall is lifted.
    Json file = {{"path", "Data/slow.bin"},
                 {"size", bytes.size()},
                 {"sha256", test::sha256_of(bytes)},
                 {"url", mirror.url("files/slow.bin")},
                 {"category", ""},
                 {"locale", ""}};
    mirror.set_file("manifest.json", Json{{"expansion", "cata"},
                                          {"version", "1"},
                                          {"files", Json::array({file})},
                                          {"deletions", Json::array()}}
                                         .dump());
    // The first reply pauses after 1000 of the 200000 bytes, which keeps the run busy in the
    // folder until release_stalls().
    mirror.set_fault("files/slow.bin", test::Fault{.stall_after = 1000, .chunk_size = 1000, .times = 1});
    const Json dir_only = {{"installDir", install.string()}};
    Json run_args = {{"installDir", install.string()}, {"manifestUrl", mirror.url("manifest.json")}};

    // Filled by the runner thread, so it may be read only after join().
    std::optional<CommandReply> run;
    std::thread runner([&] { run = patcher::patcher_run_command(args("patcher_run", run_args), app); });
    // An event showing 1000 bytes done proves that the run is inside its download and not still
    // starting. The result is only stored here: a failing ASSERT would leave the function with the
    // thread still joinable, which terminates the program.
    const bool fetching = test::wait_until([&] {
        for (const auto& e : app.events()) {
            if (e.payload["overallBytesDone"] == 1000) return true;
        }
        return false;
    });
    auto off =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", install.string()}, {"enabled", false}}),
                                   app);
    auto on =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", install.string()}, {"enabled", true}}),
                                   app);
    auto status = wod_hd_status_command(args("wod_hd_status", dir_only), app);
    // Both file checks are taken while the run is still held, since the switch at the end of the
    // test changes these same paths.
    const bool legacy_kept = std::filesystem::exists(install / legacy);
    const bool backup_made = std::filesystem::exists(hd_backup_path(install));
    // The stall has to be lifted before join(), or the wait would be for a run that is itself
    // waiting for the mirror.
    mirror.release_stalls();
    runner.join();

    ASSERT_TRUE(fetching);
    // Both directions are refused, even switching off, which would match the state the status
    // reports.
    for (const auto* refused : {&off, &on}) {
        ASSERT_FALSE(refused->ok());
        EXPECT_EQ(refused->error(), "a patch operation is already running for this install folder");
    }
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(status.value(), Json("disabled"));
    EXPECT_TRUE(legacy_kept);
    EXPECT_FALSE(backup_made);
    // The refused calls must not have disturbed the run: it still succeeds and the file arrives
    // whole.
    ASSERT_TRUE(run->ok()) << run->error();
    EXPECT_EQ(test::sha256_of(test::read_file(install / "Data/slow.bin")), test::sha256_of(bytes));

    // The run has ended: the folder is free, and the older file is taken over.
    auto after =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", install.string()}, {"enabled", false}}),
                                   app);
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_EQ(after.value(), Json("disabled"));
    // Taking over means the ".disabled" file leaves the install folder and a file stands at the
    // backup path, which the earlier status call had not caused.
    EXPECT_FALSE(std::filesystem::exists(install / legacy));
    EXPECT_TRUE(std::filesystem::exists(hd_backup_path(install)));
}

}  // namespace
}  // namespace brisvale::client_install
