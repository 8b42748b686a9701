/*
 * Checks switching the HD patch file off and on against real files in a temporary install folder.
 * Most tests lay out live, backup or older ".disabled" files, call the status or switch function,
 * then compare three things that must agree: the answer, the files on disk and the list of
 * disabled paths. Switching off moves the live file to the backup and lists its path; switching on
 * brings it back and takes the path off the list. The last two tests go through the command
 * handlers, to check how the switch and the status share the folder with a patch run.
 */
#include "commands/client_install/hd_toggle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "commands/patcher/patch_plan.h"

#include "commands/client_install/client_install_commands.h"
#include "commands/patcher/features_file.h"
#include "commands/patcher/patcher_commands.h"
#include "support/digest.h"
#include "support/folder_holder.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/wait.h"
#include "unit/patcher/patcher_fixtures.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;

// The form the features file holds: all lower case, unlike the path on disk. The status compares
// with exactly this text.
const std::string kLower = "data/cache/soundcache-patch-15595.mpq";
// The backup keeps the capitals and the ".mpq" ending, whichever live spelling it was made from.
const std::string kBackup = ".brisvale-backup/Data/Cache/SoundCache-patch-15595.mpq";

// Different fill letters let a test tell which of several copies survived, even where their sizes
// are equal.
std::string bytes(std::size_t size, char fill = 'h') { return std::string(size, fill); }

// Every file under `root` whose path is the patch's in any letter case.
std::vector<std::string> live_spellings(const fs::path& root) {
    // The walk also enters the backup folder, but a path there starts with ".brisvale-backup/" and
    // so never equals the wanted one.
    std::vector<std::string> out;
    const std::string wanted = "data/cache/soundcache-patch-15595.mpq";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), root).string();
        std::string lower = relative;
        // The cast matters: std::tolower is undefined for the negative values a plain char can
        // hold.
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The path is returned as spelled on disk, so a caller can check both how many copies
        // there are and which spelling is left.
        if (lower == wanted && it->is_regular_file()) out.push_back(relative);
    }
    // Directory iteration has no fixed order; sorting makes the result comparable with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty install folder. The
// helpers read the disk on every call and hence show the state after the latest switch.
class HdToggle : public ::testing::Test {
protected:
    fs::path root() const { return dir_.path(); }
    bool has(const std::string& relative) const { return fs::exists(root() / relative); }
    std::set<std::string> listed() const { return patcher::read_features_file(root()); }
    TempDir dir_;
};

TEST_F(HdToggle, SwitchingOffAndOnMovesTheFileThroughTheBackup) {
    // 2 MiB is above the 1 MiB from which a file is kept as a backup; a smaller one would be
    // deleted and could not come back.
    dir_.write(kHdPatchPath, bytes(2 << 20));
    EXPECT_EQ(hd_patch_status(root()), WodHdStatus::Enabled);

    auto off = wod_hd_set_enabled(root(), false);
    ASSERT_TRUE(off.ok()) << off.error().message();
    EXPECT_EQ(*off, WodHdStatus::Disabled);
    EXPECT_FALSE(has(kHdPatchPath));
    EXPECT_EQ(fs::file_size(root() / kBackup), 2u << 20);
    EXPECT_EQ(listed(), std::set<std::string>{kLower});

    auto on = wod_hd_set_enabled(root(), true);
    ASSERT_TRUE(on.ok());
    EXPECT_EQ(*on, WodHdStatus::Enabled);
    EXPECT_EQ(fs::file_size(root() / kHdPatchPath), 2u << 20);
    EXPECT_FALSE(has(kHdPatchUpperPath));
    EXPECT_FALSE(has(kBackup));
    // Only the file leaves the backup; the emptied folders stay.
    EXPECT_TRUE(fs::is_directory(root() / ".brisvale-backup/Data/Cache"));
    EXPECT_TRUE(listed().empty());
    // The features file is not removed with its last entry: it stays, with an empty list in this
    // exact layout.
    EXPECT_EQ(dir_.read(".brisvale-features.json"), "{\n  \"disabled\": []\n}");
}

// Each row gives the files before the switch, its direction, and the answer and files expected
// after it. The size limit is tested on both sides: 1,048,575 bytes are deleted, 1,048,576 are
// kept.
TEST_F(HdToggle, SwitchTable) {
    struct Case {
        const char* name;
        std::optional<std::size_t> live;    // size of the live ".mpq" file
        std::optional<std::size_t> backup;  // size of an existing backup
        bool enable;
        WodHdStatus answer;
        bool live_after;
        // An empty value means that no backup may exist afterwards, not that it goes unchecked.
        std::optional<std::size_t> backup_after;
    };
    const std::size_t MiB = 1 << 20;
    const Case cases[] = {
        {"small file is deleted, not kept", MiB - 1, std::nullopt, false, WodHdStatus::Disabled, false, std::nullopt},
        {"1 MiB file is kept", MiB, std::nullopt, false, WodHdStatus::Disabled, false, MiB},
        {"older backup is kept", 3 * MiB, 2 * MiB, false, WodHdStatus::Disabled, false, 2 * MiB},
        {"off with nothing there", std::nullopt, std::nullopt, false, WodHdStatus::Disabled, false, std::nullopt},
        {"on replaces the live file", 3 * MiB, 2 * MiB, true, WodHdStatus::Enabled, true, std::nullopt},
        {"on without a backup or file", std::nullopt, std::nullopt, true, WodHdStatus::Missing, false, std::nullopt},
        {"on without a backup keeps the file", 3 * MiB, std::nullopt, true, WodHdStatus::Enabled, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, as files or a list left by one row would change the next one's
        // result.
        TempDir dir;
        if (c.live) dir.write(kHdPatchPath, bytes(*c.live));
        // Filled with 'b' where the live file has 'h', so the content shows which of the two ended
        // up in place.
        if (c.backup) dir.write(kBackup, bytes(*c.backup, 'b'));

        auto answer = wod_hd_set_enabled(dir.path(), c.enable);

        ASSERT_TRUE(answer.ok()) << answer.error().message();
        EXPECT_EQ(*answer, c.answer);
        EXPECT_EQ(find_hd_patch_file(dir.path()).has_value(), c.live_after);
        EXPECT_EQ(fs::exists(dir.path() / kBackup), c.backup_after.has_value());
        if (c.backup_after) {
            EXPECT_EQ(fs::file_size(dir.path() / kBackup), *c.backup_after);
        }
        // The list follows the request, not the files: switching off with nothing there still
        // lists the path, and switching on leaves it unlisted even when the answer is Missing.
        EXPECT_EQ(patcher::read_features_file(dir.path()).count(kLower), c.enable ? 0u : 1u);
        // With a 3 MiB live file and a 2 MiB backup, the 2 MiB of 'b' must be what is live
        // afterwards, as the only spelling.
        if (c.enable && c.backup) {
            EXPECT_EQ(dir.read(kHdPatchPath), bytes(*c.backup, 'b'));
            EXPECT_EQ(live_spellings(dir.path()).size(), 1u);
        }
    }
}

// On a file system where letter case matters, the patch comes back under the spelling the
// manifest gives it, so that the next check finds it in place and a run fetches no second copy.
TEST_F(HdToggle, RoundTripLeavesOneCopyWhereTheManifestLooksForIt) {
    const std::string patch = bytes(2 << 20, 'p');
    dir_.write(kHdPatchPath, patch);
    ASSERT_TRUE(wod_hd_set_enabled(root(), false).ok());
    auto on = wod_hd_set_enabled(root(), true);
    ASSERT_TRUE(on.ok());
    EXPECT_EQ(*on, WodHdStatus::Enabled);
    EXPECT_EQ(live_spellings(root()), std::vector<std::string>{kHdPatchPath});

    // The plan is made from the restored file itself: its size and SHA-256 must match the manifest
    // entry for the action to be Skip.
    patcher::HashCache cache(root() / "unused-cache.json", {});
    patcher::ManifestFile listed{kHdPatchPath, patch.size(), test::sha256_of(patch), "u", "", ""};
    auto plan = patcher::plan_patch(patcher::Manifest{"cata", "1", {listed}, {}}, root(), "enGB", cache, {});
    ASSERT_TRUE(plan.ok()) << plan.error().message();
    ASSERT_EQ(plan->size(), 1u);
    EXPECT_EQ(plan->front().action, patcher::PatchAction::Skip);
}

// Every live spelling of the patch is taken away when it is switched off, so that "disabled" is
// true; switching on afterwards leaves exactly one copy.
TEST_F(HdToggle, SwitchingOffTakesEverySpelling) {
    dir_.write(kHdPatchUpperPath, bytes(2 << 20, 'u'));
    dir_.write(kHdPatchPath, bytes(2 << 20, 'l'));
    dir_.write("data/cache/soundcache-patch-15595.mpq", bytes(2 << 20, 'o'));
    // A neighbour in the same folder, to show that the search for spellings takes nothing but the
    // patch.
    dir_.write("Data/Cache/other.mpq", "not the patch");

    auto off = wod_hd_set_enabled(root(), false);
    ASSERT_TRUE(off.ok()) << off.error().message();
    EXPECT_EQ(*off, WodHdStatus::Disabled);
    EXPECT_TRUE(live_spellings(root()).empty());
    EXPECT_FALSE(find_hd_patch_file(root()).has_value());
    // All three copies are 2 MiB, so this shows only that one was kept; the next test checks
    // which.
    EXPECT_EQ(fs::file_size(root() / kBackup), 2u << 20);
    EXPECT_EQ(dir_.read("Data/Cache/other.mpq"), "not the patch");

    // Now a live copy and a backup exist under different spellings. Restoring the backup without
    // removing this one would leave two.
    dir_.write(kHdPatchUpperPath, bytes(2 << 20, 'u'));  // a copy a run of an older launcher left
    auto on = wod_hd_set_enabled(root(), true);
    ASSERT_TRUE(on.ok());
    EXPECT_EQ(live_spellings(root()), std::vector<std::string>{kHdPatchPath});
}

// An older launcher's ".MPQ" copy beside the ".mpq" a patch run fetched: the manifest's copy is
// the one kept through off and on, so the next check finds the bytes it lists and fetches nothing.
TEST_F(HdToggle, OffAndOnKeepTheManifestSpellingsCopy) {
    const std::string fetched = bytes(2 << 20, 'm');
    // Larger than the manifest's copy, and the spelling find_hd_patch_file returns first, so a
    // switch that kept the first or the largest file it found would fail here.
    dir_.write(kHdPatchUpperPath, bytes(3 << 20, 'u'));
    dir_.write(kHdPatchPath, fetched);

    auto off = wod_hd_set_enabled(root(), false);
    ASSERT_TRUE(off.ok()) << off.error().message();
    EXPECT_EQ(*off, WodHdStatus::Disabled);
    EXPECT_TRUE(live_spellings(root()).empty());
    EXPECT_EQ(test::sha256_of(dir_.read(kBackup)), test::sha256_of(fetched));

    auto on = wod_hd_set_enabled(root(), true);
    ASSERT_TRUE(on.ok()) << on.error().message();
    EXPECT_EQ(*on, WodHdStatus::Enabled);
    EXPECT_EQ(live_spellings(root()), std::vector<std::string>{kHdPatchPath});
    EXPECT_EQ(test::sha256_of(dir_.read(kHdPatchPath)), test::sha256_of(fetched));
}

// Both files are far below 1 MiB and the status is still Enabled: the size limit matters for the
// backup, not for whether the patch counts as present.
TEST_F(HdToggle, TheUpperCaseExtensionIsFoundFirst) {
    dir_.write(kHdPatchUpperPath, bytes(10));
    dir_.write(kHdPatchPath, bytes(20));
    auto found = find_hd_patch_file(root());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, root() / kHdPatchUpperPath);
    EXPECT_EQ(hd_patch_status(root()), WodHdStatus::Enabled);
}

TEST_F(HdToggle, TheListIsMatchedInLowerCaseOnlyAndOtherPathsAreKept) {
    dir_.write(kHdPatchPath, bytes(2 << 20));
    ASSERT_TRUE(patcher::write_features_file(root(), {kHdPatchPath, "interface/addons/x.toc"}).ok());
    EXPECT_EQ(hd_patch_status(root()), WodHdStatus::Enabled);  // capital letters are not the listed form

    ASSERT_TRUE(patcher::write_features_file(root(), {kLower, "interface/addons/x.toc"}).ok());
    // The live file is still there, so the list outranks it: a listed path means Disabled whatever
    // is on disk.
    EXPECT_EQ(hd_patch_status(root()), WodHdStatus::Disabled);

    // There is no backup to restore; the call keeps the live file and removes just its own entry
    // from the list.
    ASSERT_TRUE(wod_hd_set_enabled(root(), true).ok());
    EXPECT_EQ(listed(), std::set<std::string>{"interface/addons/x.toc"});
}

TEST_F(HdToggle, TheOlderDisabledFormIsTakenOverAndRemembered) {
    for (const char* legacy :
         {"Data/Cache/SoundCache-patch-15595.mpq.disabled", "Data/Cache/SoundCache-patch-15595.MPQ.disabled"}) {
        SCOPED_TRACE(legacy);
        TempDir dir;
        dir.write(legacy, bytes(2 << 20, 'l'));
        // A 5-byte live file beside the older form. It must be gone afterwards, and must not take
        // the older file's place in the backup.
        dir.write(kHdPatchPath, bytes(5));

        // The status call is what does the takeover: it moves the older file to the backup,
        // removes the live one and saves the list. The checks below depend on it having run.
        EXPECT_EQ(hd_patch_status(dir.path()), WodHdStatus::Disabled);
        EXPECT_FALSE(fs::exists(dir.path() / legacy));
        EXPECT_FALSE(find_hd_patch_file(dir.path()).has_value());
        EXPECT_EQ(dir.read(kBackup), bytes(2 << 20, 'l'));
        // Saved, so the answer holds on the next call and for the next patch run.
        EXPECT_EQ(patcher::read_features_file(dir.path()), std::set<std::string>{kLower});
        // The ".disabled" file is gone by now, so this answer can come only from the saved list;
        // without it the patch would count as missing.
        EXPECT_EQ(hd_patch_status(dir.path()), WodHdStatus::Disabled);

        auto on = wod_hd_set_enabled(dir.path(), true);
        ASSERT_TRUE(on.ok());
        EXPECT_EQ(*on, WodHdStatus::Enabled);
        EXPECT_EQ(dir.read(kHdPatchPath), bytes(2 << 20, 'l'));
    }
}

// Switching off goes on from the taken-over state: the older file stays in the backup.
TEST_F(HdToggle, SwitchingOffKeepsATakenOverFileInTheBackup) {
    dir_.write(std::string(kHdPatchPath) + ".disabled", bytes(2 << 20, 'l'));
    dir_.write(kHdPatchPath, bytes(5));

    // No status call comes first, so the switch has to do the takeover itself before it deals with
    // the live file.
    auto off = wod_hd_set_enabled(root(), false);

    ASSERT_TRUE(off.ok()) << off.error().message();
    EXPECT_EQ(*off, WodHdStatus::Disabled);
    EXPECT_FALSE(has(std::string(kHdPatchPath) + ".disabled"));
    EXPECT_FALSE(find_hd_patch_file(root()).has_value());
    EXPECT_EQ(dir_.read(kBackup), bytes(2 << 20, 'l'));
    EXPECT_EQ(listed(), std::set<std::string>{kLower});
}

// When both exist the backup wins: the 7-byte older file is dropped and the 2 MiB of 'b' stay
// untouched.
TEST_F(HdToggle, AnOlderDisabledFileBesideABackupIsDeleted) {
    dir_.write(std::string(kHdPatchPath) + ".disabled", bytes(7));
    dir_.write(kBackup, bytes(2 << 20, 'b'));
    auto off = wod_hd_set_enabled(root(), false);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(*off, WodHdStatus::Disabled);
    EXPECT_FALSE(has(std::string(kHdPatchPath) + ".disabled"));
    EXPECT_EQ(dir_.read(kBackup), bytes(2 << 20, 'b'));
}

TEST_F(HdToggle, AnOlderDisabledNameThatIsAFolderIsIgnored) {
    fs::create_directories(root() / (std::string(kHdPatchPath) + ".disabled"));
    dir_.write(kHdPatchPath, bytes(10));
    EXPECT_EQ(hd_patch_status(root()), WodHdStatus::Enabled);
    // Nothing was taken over, so the status must not have written a list either.
    EXPECT_FALSE(has(".brisvale-features.json"));
}

TEST_F(HdToggle, AMissingInstallFolder) {
    const fs::path missing = root() / "nope";
    // The status has no error for a bad folder and answers Missing, while the switch reports one.
    EXPECT_EQ(hd_patch_status(missing), WodHdStatus::Missing);
    auto set = wod_hd_set_enabled(missing, false);
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().message(), "install folder not found or inaccessible");

    // A path that exists but is a regular file is treated like a folder that is not there.
    const fs::path file = dir_.write("file", "x");
    EXPECT_EQ(hd_patch_status(file), WodHdStatus::Missing);
    EXPECT_FALSE(wod_hd_set_enabled(file, true).ok());
}

TEST_F(HdToggle, AFailedMoveIsAnIoError) {
    dir_.write(kHdPatchPath, bytes(2 << 20));
    // A regular file of that name keeps the backup folders from being created, so the move fails
    // on any system without changing permissions.
    dir_.write(".brisvale-backup", "a file where the backup folder goes");
    auto off = wod_hd_set_enabled(root(), false);
    ASSERT_FALSE(off.ok());
    // rfind with position 0 tests for a prefix; the text after "io: " depends on the system.
    EXPECT_EQ(off.error().message().rfind("io: ", 0), 0u) << off.error().message();
    EXPECT_TRUE(has(kHdPatchPath));
    // A failed move must leave the list unwritten, or the patch would count as disabled with its
    // file still live.
    EXPECT_FALSE(has(".brisvale-features.json"));
}

// Another launcher runs a patch on the folder: the switch is refused with the run's words and
// moves nothing, the status still answers, and once that launcher is gone (killed, here) the
// switch goes through.
TEST_F(HdToggle, ASwitchWhileAnotherLauncherPatchesTheFolderIsRefused) {
    dir_.write(kHdPatchPath, bytes(2 << 20));
    test::SilentApp app;
    auto command = [&](const char* name, Json payload) {
        CommandArgs args(name, CommandPayload::json(std::move(payload)));
        return std::string_view(name) == "wod_hd_status" ? wod_hd_status_command(args, app)
                                                         : wod_hd_set_enabled_command(args, app);
    };
    const Json off = {{"installDir", root().string()}, {"enabled", false}};
    test::FolderHolder patching(root(), "patch");
    // Without the claim in place the switch would simply succeed, so the test stops here if it was
    // not obtained.
    ASSERT_EQ(patching.outcome(), "held");

    auto refused = command("wod_hd_set_enabled", off);
    auto status = command("wod_hd_status", {{"installDir", root().string()}});

    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "a patch operation is already running for this install folder");
    EXPECT_TRUE(has(kHdPatchPath));
    EXPECT_FALSE(has(kBackup));
    EXPECT_FALSE(has(".brisvale-features.json"));
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(status.value(), Json("enabled"));

    // The holder gets no chance to release its claim, so the same request passes only if the claim
    // ends with its process.
    patching.kill();
    auto switched = command("wod_hd_set_enabled", off);
    ASSERT_TRUE(switched.ok()) << switched.error();
    EXPECT_EQ(switched.value(), Json("disabled"));
    EXPECT_TRUE(has(kBackup));
}

// A status read holds the folder for as long as it reads; a patch run that starts meanwhile waits
// for it instead of failing with "an HD switch is already running". Status reads follow each other
// without a pause while the run starts, so that the run's claim meets one.
TEST_F(HdToggle, AStatusReadNeverFailsAPatchRun) {
    TempDir home;
    ScopedEnv appdata("APPDATA", home.path().string());
    ScopedEnv home_env("HOME", home.path().string());
    test::RecordingApp app;
    test::TestMirror mirror;
    const std::string bytes = test::noise(20000, 42);
    mirror.set_file("files/a.bin", bytes);
    const patcher::ManifestFile file{"a.bin", bytes.size(), test::sha256_of(bytes), mirror.url("files/a.bin"), "", ""};
    mirror.set_file("manifest.json", patcher::testing::manifest_json({file}));

    std::atomic<bool> run_ended{false};
    std::atomic<int> statuses{0};
    std::optional<std::string> failed_status;
    std::thread reader([&] {
        while (!run_ended.load()) {
            auto status =
                wod_hd_status_command(CommandArgs("wod_hd_status", CommandPayload::json({{"installDir", root()}})),
                                      app);
            // The folder never holds the patch, so "missing" is the one right answer; an error or
            // other value is kept for the main thread and ends the loop.
            if (!status.ok() || status.value() != Json("missing")) {
                failed_status = status.ok() ? status.value().dump() : status.error();
                return;
            }
            statuses.fetch_add(1);
        }
    });
    // The run starts only once the reader has finished a status, so the two overlap; a failed
    // status ends the wait early.
    ASSERT_TRUE(test::wait_until([&] { return statuses.load() > 0 || failed_status.has_value(); }));
    auto run =
        patcher::patcher_run_command(CommandArgs("patcher_run",
                                                 CommandPayload::json({{"installDir", root()},
                                                                       {"manifestUrl", mirror.url("manifest.json")}})),
                                     app);
    // Must come before the join: the reader loops until it sees this flag.
    run_ended.store(true);
    reader.join();

    // The message is evaluated only when the check fails, which is when the optional holds a
    // value.
    EXPECT_FALSE(failed_status) << *failed_status;
    ASSERT_TRUE(run.ok()) << run.error();
    // The run must have done its work as well as not failed: the file is there with the mirror's
    // content.
    EXPECT_EQ(test::sha256_of(test::read_file(root() / "a.bin")), test::sha256_of(bytes));
}

}  // namespace
}  // namespace brisvale::client_install
