// A claim on the install folder that no named holder refuses: the folder of the locks cannot be
// used (another user made it first, or a link stands there), or the folder is held by one that
// names no kind. Every writing command refuses with the real cause and moves nothing; the HD
// status still answers, from the disk as it is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>

#include "commands/client_install/client_install_commands.h"
#include "commands/client_install/hd_toggle.h"
#include "commands/patcher/patcher_commands.h"
#include "support/case_name.h"
#include "support/digest.h"
#include "support/folder_holder.h"
#include "support/read_file.h"
#include "support/recording_app.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_mirror.h"

namespace brisvale::client_install {
namespace {

namespace fs = std::filesystem;

const std::string kLive(2 << 20, 'h');
const std::string kLegacyPath = std::string(kHdPatchPath) + ".disabled";
const std::string kLegacy(2 << 20, 'o');

CommandArgs args(const char* command, Json payload) {
    return CommandArgs(command, CommandPayload::json(std::move(payload)));
}

// Every file under `folder`, by its path relative to it.
std::set<std::string> files_under(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_directory()) files.insert(fs::relative(e.path(), folder).string());
    }
    return files;
}

// Another local user's folder where ours would be: theirs, or at least open to them.
std::string lock_folder_of_another_user(const fs::path& scratch, const fs::path&, std::optional<test::FolderHolder>&) {
    const fs::path taken = scratch / "cache/com.brisvale.launcher";
    fs::create_directories(taken);
    if (::chown(taken.c_str(), 65534, 65534) != 0) fs::permissions(taken, fs::perms::all);
    return "cannot use the lock folder " + taken.string() + ": Permission denied (os error 13)";
}

std::string link_at_the_lock_folder(const fs::path& scratch, const fs::path&, std::optional<test::FolderHolder>&) {
    fs::create_directories(scratch / "elsewhere");
    fs::permissions(scratch / "elsewhere", fs::perms::owner_all);
    fs::create_directories(scratch / "cache");
    fs::create_directory_symlink(scratch / "elsewhere", scratch / "cache/com.brisvale.launcher");
    return "cannot use the lock folder " + (scratch / "cache/com.brisvale.launcher").string() +
           ": Not a directory (os error 20)";
}

// Another process holds the install folder's lock and never names its kind.
std::string holder_naming_no_kind(const fs::path& scratch, const fs::path& install,
                                  std::optional<test::FolderHolder>& holder) {
    const fs::path locks = scratch / "runtime/com.brisvale.launcher/install-folders";
    fs::create_directories(locks);
    fs::permissions(locks.parent_path(), fs::perms::owner_all);
    fs::permissions(locks, fs::perms::owner_all);
    holder.emplace(test::FolderHolder::NamingNoKind{test::guard_lock_file(locks, install)});
    EXPECT_EQ(holder->outcome(), "held");
    return "this install folder is busy with another operation";
}

struct RefusalCase {
    const char* name;
    bool runtime_folder;  // XDG_RUNTIME_DIR set (to scratch/runtime), else unset
    std::string (*block)(const fs::path& scratch, const fs::path& install, std::optional<test::FolderHolder>& holder);
};

class ClaimRefusedWithoutHolder : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ClaimRefusedWithoutHolder, EveryCommandRefusesWithTheCauseAndMovesNothing) {
    const RefusalCase& c = GetParam();
    TempDir scratch;
    const fs::path install = scratch.path() / "install";
    scratch.write("install/" + std::string(kHdPatchPath), kLive);
    scratch.write("install/" + kLegacyPath, kLegacy);
    const std::string runtime = (scratch.path() / "runtime").string();
    ScopedEnv runtime_env("XDG_RUNTIME_DIR", c.runtime_folder ? runtime.c_str() : nullptr);
    ScopedEnv cache_env("XDG_CACHE_HOME", (scratch.path() / "cache").string());
    ScopedEnv home_env("HOME", (scratch.path() / "home").string());
    std::optional<test::FolderHolder> holder;
    const std::string refusal = c.block(scratch.path(), install, holder);
    test::TestMirror mirror;  // serves nothing: a command that went ahead would ask it
    test::SilentApp app;

    // Side by side: each waits out its settle time for a holder that names no kind.
    auto installing = std::async(std::launch::async, [&] {
        return client_install_command(args("client_install",
                                           {{"installDir", install.string()}, {"zipUrl", mirror.url("client.zip")}}),
                                      app);
    });
    auto patching = std::async(std::launch::async, [&] {
        return patcher::patcher_run_command(args("patcher_run", {{"installDir", install.string()},
                                                                 {"manifestUrl", mirror.url("manifest.json")}}),
                                            app);
    });
    const CommandReply off =
        wod_hd_set_enabled_command(args("wod_hd_set_enabled", {{"installDir", install.string()}, {"enabled", false}}),
                                   app);
    auto status = wod_hd_status_command(args("wod_hd_status", {{"installDir", install.string()}}), app);
    const CommandReply installed = installing.get();
    const CommandReply patched = patching.get();

    for (const CommandReply* answer : {&installed, &patched, &off}) {
        EXPECT_EQ(answer->ok() ? std::string("(went ahead)") : answer->error(), refusal);
    }
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(status.value(), Json("disabled"));  // the older switched-off file, read where it lies
    EXPECT_TRUE(mirror.requests().empty());
    EXPECT_EQ(files_under(install), (std::set<std::string>{kHdPatchPath, kLegacyPath}));
    EXPECT_EQ(test::sha256_of(test::read_file(install / kHdPatchPath)), test::sha256_of(kLive));
    EXPECT_EQ(test::sha256_of(test::read_file(install / kLegacyPath)), test::sha256_of(kLegacy));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClaimRefusedWithoutHolder,
                         ::testing::Values(RefusalCase{"lock_folder_of_another_user", false,
                                                       lock_folder_of_another_user},
                                           RefusalCase{"link_at_the_lock_folder", false, link_at_the_lock_folder},
                                           RefusalCase{"holder_naming_no_kind", true, holder_naming_no_kind}),
                         test::RowName{});

}  // namespace
}  // namespace brisvale::client_install
