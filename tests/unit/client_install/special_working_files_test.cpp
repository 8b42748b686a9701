// Something other than a regular file at the name of a file the launcher opens: its own working
// files (the staging file of an entry, the install's partial archive and extraction marker, a
// patch download's partial file, the features file and its temporary, the HD backup, the hash
// cache) and the player's game files (a manifest entry, a realm list, Config.wtf, the archive a
// WTF restore reads). No such file may hold a command in its open for good, where no cancel
// reaches it (the HD commands run on the window's thread, which would stop); a link there is never
// written through to the file of the player's it leads to; the HD patch is never lost; and once
// the thing is gone, the command goes through.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/backup/backup_commands.h"
#include "commands/client_install/client_download.h"
#include "commands/client_install/client_install.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_install_commands.h"
#include "commands/client_install/entry_file.h"
#include "commands/client_install/hd_toggle.h"
#include "commands/patcher/download_worker.h"
#include "commands/patcher/patcher_commands.h"
#include "commands/patcher/patcher_http.h"
#include "commands/realmlist/realmlist_commands.h"
#include "extraction_fixture.h"
#include "lib/files/unique_fd.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/digest.h"
#include "support/noise.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/socket_file.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"
#include "support/zip_maker.h"
#include "unit/patcher/patcher_fixtures.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;
using test::make_zip;
using test::noise;
using test::sha256_of;

// Far above what the answer takes, far below a hang.
constexpr std::chrono::milliseconds kAnswerWithin{1000};

// What meets the command at the name.
enum class Planted {
    Pipe,        // a named pipe nobody has open
    Link,        // a symbolic link to a file of the player's outside the folder
    LinkToPipe,  // a symbolic link to a named pipe outside the folder
    Socket,
    Folder,
};

// The command run on the folder.
enum class Command {
    Extract,        // the extraction stage alone, on the archive as the download leaves it
    Install,        // client_install
    PatchDownload,  // one patch file's download
    HdStatus,       // wod_hd_status, on the window's thread
    HdOff,          // wod_hd_set_enabled false, on the window's thread
    HdOn,           // wod_hd_set_enabled true, on the window's thread
    PatchCheck,     // patcher_check
    PatchRun,       // patcher_run
    RealmlistRead,  // realmlist_read
    ConfigLocale,   // config_wtf_set_locale enGB
    RestoreWtf,     // restore_wtf from the archive at the name
};

struct Row {
    const char* name;
    const char* at;  // the name, under the test's folder: "install/…", "home/…" (the launcher's data)
    Planted planted;
    Command command;
    // The answer with the thing there ({name}: its path, {install}: the install folder), and once
    // it is removed: "ok", or a command's reply as JSON text, or an error text.
    const char* answer;
    const char* rerun;
    bool hd_patch = false;  // the HD patch is live before the command, and its bytes must survive
};

const std::string kNotes = "the player's own notes";
const std::string kBackupName = std::string(".brisvale-backup/") + kHdPatchPath;
// Two files of the manifest, both missing: 50,000 bytes to fetch.
constexpr const char* kCheckOfTwoMissing =
    R"({"files_to_download":2,"files_to_replace":0,"files_to_skip":0,"files_to_delete":0,"bytes_total":50000,)"
    R"("manifest_version":"15595.7"})";

std::string filled(std::string text, const std::string& mark, const std::string& value) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

class NoRegularFileAtAWorkingName : public ::testing::TestWithParam<Row> {
protected:
    NoRegularFileAtAWorkingName() {
        fs::create_directories(install_ / "Data/enGB");
        fs::create_directories(install_ / "WTF");
        fs::create_directories(root_ / "home");
        dir_.write("outside/notes.txt", kNotes);
        if (GetParam().hd_patch) dir_.write("install/" + std::string(kHdPatchPath), hd_patch_);
        mirror_.set_file("client.zip", archive_);
        mirror_.set_file("Data/patch.MPQ", patch_);
        mirror_.set_file("Data/empty.bin", "");
        mirror_.set_file("manifest.json", patcher::testing::manifest_json({patch_entry(), empty_entry()}));
    }
    ~NoRegularFileAtAWorkingName() override { client_install_cancel_flag().store(false); }

    patcher::ManifestFile patch_entry() const {
        return {"Data/patch.MPQ", patch_.size(), sha256_of(patch_), mirror_.url("Data/patch.MPQ"), "", ""};
    }
    patcher::ManifestFile empty_entry() const {
        return {"Data/empty.bin", 0, sha256_of(""), mirror_.url("Data/empty.bin"), "", ""};
    }

    fs::path name() const { return root_ / GetParam().at; }

    void plant() {
        const fs::path at = name();
        fs::create_directories(at.parent_path());
        switch (GetParam().planted) {
            case Planted::Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
            case Planted::Link: fs::create_symlink(root_ / "outside/notes.txt", at); break;
            case Planted::LinkToPipe:
                ASSERT_EQ(::mkfifo((root_ / "outside/pipe").c_str(), 0644), 0);
                fs::create_symlink(root_ / "outside/pipe", at);
                break;
            case Planted::Socket: {
                socket_ = test::bind_socket_at(at);
                ASSERT_TRUE(socket_);
                break;
            }
            case Planted::Folder: fs::create_directories(at); break;
        }
    }

    // Takes away what was planted, unless the command put a regular file in its place.
    void remove_planted() {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(name(), ec))) fs::remove_all(name(), ec);
    }

    // The command of the row, answering "ok" or its reply as JSON text, or its error text.
    std::string run() {
        test::SilentApp app;
        const std::string install = install_.string();
        auto reply_text = [](const CommandReply& reply) { return reply.ok() ? reply.value().dump() : reply.error(); };
        auto command = [&](CommandHandler handler, const char* command_name, Json args) {
            return reply_text(handler(CommandArgs(command_name, CommandPayload::json(std::move(args))), app));
        };
        switch (GetParam().command) {
            case Command::Extract: {
                ExtractOptions options;
                options.workers = 1;
                // The closing flush waits for whatever else the machine has written; not timed here.
                options.flush = [](const std::string&) { return 0; };
                auto done = test_fixture::extract_in(app, install_, archive_, options);
                return done.ok() ? "ok" : done.error().message();
            }
            case Command::Install:
                return command(client_install_command, "client_install",
                               {{"installDir", install}, {"zipUrl", mirror_.url("client.zip")}});
            case Command::PatchDownload: {
                auto client = patcher::patcher_http_client(std::chrono::seconds(5));
                if (!client.ok()) return "no HTTP client";
                patcher::DownloadContext ctx{client.value(), std::make_shared<patcher::PatchProgressState>(0),
                                             std::make_shared<patcher::HashCache>(root_ / "cache.json",
                                                                                  patcher::CacheMap{}),
                                             std::make_shared<patcher::RunControl>()};
                auto done = patcher::download_patch_file(install_ / "Data/patch.MPQ", patch_entry(), ctx);
                return done.ok() ? "ok" : done.error().error.message();
            }
            case Command::HdStatus: return command(wod_hd_status_command, "wod_hd_status", {{"installDir", install}});
            case Command::HdOff:
            case Command::HdOn:
                return command(wod_hd_set_enabled_command, "wod_hd_set_enabled",
                               {{"installDir", install}, {"enabled", GetParam().command == Command::HdOn}});
            case Command::PatchCheck:
            case Command::PatchRun: {
                const bool check = GetParam().command == Command::PatchCheck;
                return command(check ? patcher::patcher_check_command : patcher::patcher_run_command,
                               check ? "patcher_check" : "patcher_run",
                               {{"installDir", install}, {"manifestUrl", mirror_.url("manifest.json")}});
            }
            case Command::RealmlistRead:
                return command(realmlist::realmlist_read_command, "realmlist_read", {{"installDir", install}});
            case Command::ConfigLocale:
                return command(realmlist::config_wtf_set_locale_command, "config_wtf_set_locale",
                               {{"installDir", install}, {"locale", "enGB"}});
            case Command::RestoreWtf:
                return command(backup::restore_wtf_command, "restore_wtf",
                               {{"installDir", install}, {"zipPath", name().string()}});
        }
        return "no run";
    }

    std::string expected(const char* text) const {
        return filled(filled(text, "{name}", name().string()), "{install}", install_.string());
    }

    // Whether the HD patch's bytes are still in a regular file: live, or kept in the backup.
    bool hd_patch_kept() const {
        for (const std::string& relative : {std::string(kHdPatchPath), std::string(kHdPatchUpperPath), kBackupName}) {
            const fs::path at = install_ / relative;
            if (fs::is_regular_file(fs::symlink_status(at)) && test::read_file(at) == hd_patch_) return true;
        }
        return false;
    }

    TempDir dir_;
    const fs::path root_ = fs::canonical(dir_.path());
    const fs::path install_ = root_ / "install";
    // The launcher's own data (the hash cache) lives here, not in the user's home.
    ScopedEnv appdata_{"APPDATA", (root_ / "home").string()};
    ScopedEnv home_{"HOME", (root_ / "home").string()};
    std::string archive_ = make_zip({{"Wow.exe", noise(100'000, 1)}});
    std::string patch_ = noise(50'000, 2);
    std::string hd_patch_ = noise(3 << 20, 3);
    test::TestMirror mirror_;
    UniqueFd socket_;
};

TEST_P(NoRegularFileAtAWorkingName, IsAnsweredAtOnceLosesNothingAndTheRunAfterItsRemovalSucceeds) {
    const Row& row = GetParam();
    plant();
    if (HasFatalFailure()) return;

    // In a child process with a watchdog: a command stuck in an open fails here instead of hanging.
    const std::string answer = test::run_in_child([&] { return run(); }, kAnswerWithin);

    EXPECT_EQ(answer, expected(row.answer));
    EXPECT_EQ(test::read_file(root_ / "outside/notes.txt"), kNotes);
    if (row.hd_patch) {
        EXPECT_TRUE(hd_patch_kept());
    }

    remove_planted();
    EXPECT_EQ(run(), expected(row.rerun));
    EXPECT_EQ(test::read_file(root_ / "outside/notes.txt"), kNotes);
    if (row.hd_patch) {
        EXPECT_TRUE(hd_patch_kept());
    }
}

constexpr const char* kMarker = "install/.brisvale-extract-incomplete";
constexpr const char* kPartial = "install/.client-download.partial";
constexpr const char* kPatchPartial = "install/Data/patch.MPQ.partial";
constexpr const char* kFeatures = "install/.brisvale-features.json";
constexpr const char* kFeaturesTemp = "install/.brisvale-features.json.brisvale-tmp";
constexpr const char* kBackup = "install/.brisvale-backup/Data/Cache/SoundCache-patch-15595.mpq";
constexpr const char* kLive = "install/Data/Cache/SoundCache-patch-15595.mpq";
constexpr const char* kHashCache = "home/Brisvale/hash-cache.json";

INSTANTIATE_TEST_SUITE_P(
    WorkingFiles, NoRegularFileAtAWorkingName,
    ::testing::Values(
        // Nobody's staging file: it goes like a leftover.
        Row{"StagingFile", "install/Wow.exe.brisvale-extract", Planted::Pipe, Command::Extract, "ok", "ok"},
        Row{"StagingFileFolder", "install/Wow.exe.brisvale-extract", Planted::Folder, Command::Extract,
            "filesystem error: create {install}/Wow.exe: {name}: Is a directory (os error 21)", "ok"},
        Row{"InstallPartial", kPartial, Planted::Pipe, Command::Install,
            "filesystem error: {name} is a named pipe, not a regular file", "null"},
        Row{"InstallPartialLink", kPartial, Planted::Link, Command::Install,
            "filesystem error: {name} is a symbolic link, not a regular file", "null"},
        Row{"PatchPartial", kPatchPartial, Planted::Pipe, Command::PatchDownload,
            "couldn't write to install folder: {name} is a named pipe, not a regular file", "ok"},
        Row{"ExtractMarker", kMarker, Planted::Pipe, Command::Install,
            "filesystem error: {name} is a named pipe, not a regular file", "null"},
        Row{"ExtractMarkerLink", kMarker, Planted::Link, Command::Install,
            "filesystem error: {name} is a symbolic link, not a regular file", "null"},
        Row{"ExtractMarkerSocket", kMarker, Planted::Socket, Command::Install,
            "filesystem error: {name} is a socket, not a regular file", "null"},
        // An unreadable features file is an empty list.
        Row{"FeaturesFileStatus", kFeatures, Planted::Pipe, Command::HdStatus, R"("enabled")", R"("enabled")", true},
        Row{"FeaturesFileSwitch", kFeatures, Planted::LinkToPipe, Command::HdOff, R"("disabled")", R"("disabled")",
            true},
        Row{"FeaturesFileCheck", kFeatures, Planted::Pipe, Command::PatchCheck, kCheckOfTwoMissing, kCheckOfTwoMissing},
        Row{"FeaturesFileRun", kFeatures, Planted::Pipe, Command::PatchRun, "null", "null"},
        // A leftover temporary file is taken away, not written through.
        Row{"FeaturesTemporary", kFeaturesTemp, Planted::Pipe, Command::HdOff, R"("disabled")", R"("disabled")", true},
        Row{"FeaturesTemporaryLink", kFeaturesTemp, Planted::Link, Command::HdOff, R"("disabled")", R"("disabled")",
            true},
        // No backup: switching off keeps the live patch there, switching on moves nothing.
        Row{"HdBackupOff", kBackup, Planted::Pipe, Command::HdOff, R"("disabled")", R"("disabled")", true},
        Row{"HdBackupLinkToPipeOff", kBackup, Planted::LinkToPipe, Command::HdOff, R"("disabled")", R"("disabled")",
            true},
        Row{"HdBackupLinkOff", kBackup, Planted::Link, Command::HdOff, R"("disabled")", R"("disabled")", true},
        Row{"HdBackupSocketOff", kBackup, Planted::Socket, Command::HdOff, R"("disabled")", R"("disabled")", true},
        Row{"HdBackupOn", kBackup, Planted::Pipe, Command::HdOn, R"("enabled")", R"("enabled")", true},
        // Only a regular file at the live name is an enabled patch.
        Row{"HdLivePatch", kLive, Planted::Pipe, Command::HdStatus, R"("missing")", R"("missing")"},
        Row{"HashCache", kHashCache, Planted::Pipe, Command::PatchCheck, kCheckOfTwoMissing, kCheckOfTwoMissing},
        Row{"HashCacheLink", kHashCache, Planted::Link, Command::PatchCheck, kCheckOfTwoMissing, kCheckOfTwoMissing},
        // A game file that is a named pipe is no file of the manifest: it is replaced, never read.
        Row{"ManifestEntryCheck", "install/Data/empty.bin", Planted::Pipe, Command::PatchCheck,
            R"({"files_to_download":1,"files_to_replace":1,"files_to_skip":0,"files_to_delete":0,)"
            R"("bytes_total":50000,"manifest_version":"15595.7"})",
            kCheckOfTwoMissing},
        Row{"ManifestEntryRun", "install/Data/empty.bin", Planted::Pipe, Command::PatchRun, "null", "null"},
        // An unreadable realm list names no server.
        Row{"RealmList", "install/Data/enGB/realmlist.wtf", Planted::Pipe, Command::RealmlistRead,
            R"({"locales":["enGB"],"server":null,"paths":["{name}"]})",
            R"({"locales":["enGB"],"server":null,"paths":["{name}"]})"},
        Row{"ConfigWtf", "install/WTF/Config.wtf", Planted::Pipe, Command::ConfigLocale,
            "couldn't write realmlist.wtf: {name} is a named pipe, not a regular file", "false"},
        Row{"WtfRestoreArchive", "backup.zip", Planted::Pipe, Command::RestoreWtf,
            "i/o error: {name} is a named pipe, not a regular file",
            "i/o error: {name}: No such file or directory (os error 2)"}),
    test::RowName());

}  // namespace
}  // namespace brisvale::client_install
