// The log folder chosen from the environment.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lib/log/log_folder.h"
#include "support/case_name.h"

namespace brisvale::log {
namespace {

struct FolderCase {
    const char* name;
    // A name missing from the map is unset, while one mapped to "" is set and empty; the two lead
    // to different folders.
    std::map<std::string, std::string> env;  // variables that are set (possibly empty)
    std::string folder;
};

class LogFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(LogFolder, FollowsTheVariables) {
    const auto& c = GetParam();
    // Stands in for the process environment, so the rows neither change nor depend on the real
    // variables.
    auto lookup = [&](const char* name) -> std::optional<std::string> {
        auto it = c.env.find(name);
        if (it == c.env.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(log_folder(lookup).string(), c.folder);
}

// An empty variable still counts as set: with APPDATA empty and HOME "/h" the answer is the
// relative "Brisvale/logs", not a folder under "/h". With nothing set the answer starts with "./",
// and the comparison as text keeps that apart from the empty case.
INSTANTIATE_TEST_SUITE_P(
    Table, LogFolder,
    ::testing::Values(
        FolderCase{"appdata_wins", {{"APPDATA", "/a"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/a/Brisvale/logs"},
        FolderCase{"xdg_before_home", {{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, "/x/Brisvale/logs"},
        FolderCase{"home_config", {{"HOME", "/h"}}, "/h/.config/Brisvale/logs"},
        FolderCase{"nothing_set", {}, "./Brisvale/logs"},
        FolderCase{"empty_appdata_is_relative", {{"APPDATA", ""}, {"HOME", "/h"}}, "Brisvale/logs"},
        FolderCase{"empty_xdg_is_relative", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "Brisvale/logs"},
        FolderCase{"empty_home", {{"HOME", ""}}, ".config/Brisvale/logs"},
        FolderCase{"relative_value_kept", {{"APPDATA", "rel/dir"}}, "rel/dir/Brisvale/logs"}),
    test::RowName());

}  // namespace
}  // namespace brisvale::log
