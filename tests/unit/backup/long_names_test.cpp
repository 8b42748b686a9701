// A file system takes names of up to 255 bytes, and the player's files may use all of them: a
// settings file with a long name restores, and a backup to a long archive name succeeds, though
// the files written beside them on the way carry a longer ending.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "commands/backup/wtf_backup.h"
#include "commands/backup/wtf_restore.h"
#include "support/case_name.h"
#include "support/names_in.h"
#include "support/temp_dir.h"
#include "support/zip_maker.h"
#include "zip_directory.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

std::string emoji(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "\xF0\x9F\x98\x80";  // four bytes each
    return s;
}

enum class Command { Restore, Backup };

struct LongName {
    const char* name;
    Command command;
    std::string file_name;  // of the restored file, or of the archive
    bool replaces;          // an older file of that name is there
};

class LongFileName : public ::testing::TestWithParam<LongName> {};

TEST_P(LongFileName, IsWrittenAndNothingIsLeftBesideIt) {
    const LongName& c = GetParam();
    TempDir install, archives;
    const fs::path install_dir = fs::canonical(install.path());

    if (c.command == Command::Restore) {
        install.write("WTF/Config.wtf", "old settings");
        if (c.replaces) install.write("WTF/Account/" + c.file_name, "old saved variables");
        const fs::path zip = archives.path() / "wtf.zip";
        std::ofstream(zip, std::ios::binary) << test::make_zip(
            {{"WTF/Config.wtf", "new settings"}, {"WTF/Account/" + c.file_name, "new saved variables"}});

        auto r = restore_wtf(install_dir.string(), zip.string());

        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r.value(), 2u);
        EXPECT_EQ(install.read("WTF/Config.wtf"), "new settings");
        EXPECT_EQ(install.read("WTF/Account/" + c.file_name), "new saved variables");
        EXPECT_EQ(test::names_in(install.path() / "WTF/Account"), std::set<std::string>{c.file_name});
        EXPECT_EQ(test::names_in(install.path() / "WTF"), (std::set<std::string>{"Account", "Config.wtf"}));
        return;
    }

    install.write("WTF/Config.wtf", "settings");
    if (c.replaces) archives.write(c.file_name, "an older archive");
    const fs::path out = archives.path() / c.file_name;

    auto r = write_wtf_zip(install_dir.string(), out.string());

    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->files_zipped, 1u);
    std::set<std::string> names;
    for (const auto& e : testing_zip::read_central_directory(archives.read(c.file_name))) names.insert(e.name);
    EXPECT_EQ(names, (std::set<std::string>{"WTF/", "WTF/Config.wtf"}));
    EXPECT_EQ(test::names_in(archives.path()), std::set<std::string>{c.file_name});
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongFileName,
    ::testing::Values(LongName{"RestoresA240ByteName", Command::Restore, std::string(236, 's') + ".lua", false},
                      LongName{"RestoresOverA240ByteName", Command::Restore, std::string(236, 's') + ".lua", true},
                      LongName{"RestoresOverA255ByteName", Command::Restore, std::string(251, 's') + ".lua", true},
                      LongName{"RestoresOverAMultiByteName", Command::Restore, emoji(62) + ".lua", true},
                      LongName{"BacksUpToA240ByteName", Command::Backup, std::string(236, 'b') + ".zip", false},
                      LongName{"BacksUpOverA255ByteName", Command::Backup, std::string(251, 'b') + ".zip", true}),
    test::RowName());

}  // namespace
}  // namespace brisvale::backup
