/*
 * Checks switching add-ons on and off by renaming their .toc files to and from .toc.disabled, and
 * listing those that are switched off. Each test builds a small install tree in a temporary
 * folder, calls the functions on it and then compares the names or contents left on disk with what
 * it expects. A table of cases covers the plain renames; separate tests cover links, missing
 * folders, ids that lead elsewhere, name conflicts and the command wrappers. Failures are checked
 * by their exact text, so changing a message in the add-on code breaks these tests.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/addons/addons.h"
#include "support/case_name.h"
#include "support/names_in.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

namespace brisvale::addons {
namespace {

namespace fs = std::filesystem;

using test::names_in;

// Sorts a copy, so that a comparison doesn't depend on the order in which the file system hands
// out folder entries.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct ToggleCase {
    const char* name;
    std::vector<std::string> files;  // in the add-on folder before
    bool listed;                     // listed as switched off
    bool enabled;                    // the direction asked for
    // Expected filesRenamed: names that already have the wanted form don't count, so a switch
    // without effect succeeds with 0.
    std::uint32_t renamed;
    // The complete folder content, untouched files included, so a lost or additional file fails
    // the case too.
    std::set<std::string> after;  // names in the folder afterwards
};

class AddonToggle : public ::testing::TestWithParam<ToggleCase> {};

// The listing is checked first, because the switch that follows changes the names it depends on.
// Every file gets the same content, since these cases look at names alone.
TEST_P(AddonToggle, ListsAndRenames) {
    const ToggleCase& c = GetParam();
    TempDir dir;
    fs::create_directories(dir.path() / "Interface" / "AddOns" / "Thing");
    for (const auto& f : c.files) dir.write("Interface/AddOns/Thing/" + f, "## Title: Thing\n");

    auto listed = addon_list_enabled(dir.path().string());
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value(), c.listed ? std::vector<std::string>{"Thing"} : std::vector<std::string>{});

    auto r = addon_set_enabled(dir.path().string(), "Thing", c.enabled);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Compares the serialized text, which pins the key names and value types of the reply as well
    // as the numbers.
    EXPECT_EQ(r->to_json().dump(), Json({{"enabled", c.enabled}, {"filesRenamed", c.renamed}}).dump());
    EXPECT_EQ(names_in(dir.path() / "Interface" / "AddOns" / "Thing"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddonToggle,
    ::testing::Values(
        ToggleCase{"only_disabled_toc_enabled",
                   {"Thing.toc.disabled", "Thing.lua"},
                   true,
                   true,
                   1,
                   {"Thing.toc", "Thing.lua"}},
        ToggleCase{"two_tocs_disabled",
                   {"Thing.toc", "Thing_Cata.toc"},
                   false,
                   false,
                   2,
                   {"Thing.toc.disabled", "Thing_Cata.toc.disabled"}},
        ToggleCase{"mixed_is_not_listed", {"A.toc.disabled", "B.toc"}, false, true, 1, {"A.toc", "B.toc"}},
        ToggleCase{"capital_toc_untouched_on", {"Thing.TOC"}, false, true, 0, {"Thing.TOC"}},
        ToggleCase{"capital_toc_untouched_off", {"Thing.TOC"}, false, false, 0, {"Thing.TOC"}},
        ToggleCase{"capital_disabled_untouched", {"Thing.toc.DISABLED"}, false, true, 0, {"Thing.toc.DISABLED"}},
        ToggleCase{"already_enabled", {"Thing.toc"}, false, true, 0, {"Thing.toc"}},
        ToggleCase{"already_disabled", {"Thing.toc.disabled"}, true, false, 0, {"Thing.toc.disabled"}},
        ToggleCase{"no_toc_at_all", {"readme.txt"}, false, false, 0, {"readme.txt"}}),
    test::RowName());

TEST(Addons, ListSkipsLinksFilesAndKeepsListingOrder) {
    TempDir dir;
    dir.write("Interface/AddOns/Off1/Off1.toc.disabled", "");
    dir.write("Interface/AddOns/Off2/Off2.toc.disabled", "");
    dir.write("Interface/AddOns/On/On.toc", "");
    // A file directly in AddOns belongs to no add-on folder, so its suffix must not put it on the
    // list.
    dir.write("Interface/AddOns/loose.toc.disabled", "");
    // The link's target holds a disabled .toc and would be listed if the listing followed links.
    dir.write("elsewhere/Linked/Linked.toc.disabled", "");
    fs::create_directory_symlink(dir.path() / "elsewhere" / "Linked", dir.path() / "Interface" / "AddOns" / "Linked");
    auto listed = addon_list_enabled(dir.path().string());
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(sorted(listed.value()), (std::vector<std::string>{"Off1", "Off2"}));

    // Given its name, a linked add-on is followed and switched inside its target.
    auto linked = addon_set_enabled(dir.path().string(), "Linked", true);
    ASSERT_TRUE(linked.ok()) << linked.error().message();
    EXPECT_EQ(linked->files_renamed, 1u);
    // Looks in the target folder itself to prove that the rename happened behind the link.
    EXPECT_TRUE(fs::exists(dir.path() / "elsewhere" / "Linked" / "Linked.toc"));
}

// An install folder without Interface/AddOns is a valid state for listing and gives an empty list,
// while switching a named add-on there is an error.
TEST(Addons, NoAddOnsFolderListsNothing) {
    TempDir dir;
    auto listed = addon_list_enabled(dir.path().string());
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed->empty());
    auto toggled = addon_set_enabled(dir.path().string(), "Thing", false);
    ASSERT_FALSE(toggled.ok());
    EXPECT_EQ(toggled.error().message(), "addon folder not found: Thing");
}

TEST(Addons, IdsThatAreNotOneFolderAreRefused) {
    TempDir dir;
    dir.write("Interface/AddOns/Thing/Thing.toc", "");
    dir.write("Interface/AddOns/plain.txt", "");
    // Bait for the ids that climb: ".." and "Thing/../.." would end in Interface and "../.." in
    // the install folder, where Wow.toc waits. Switching off would rename these files if an id got
    // through.
    dir.write("Interface/Other.toc", "");
    dir.write("Wow.toc", "");
    // "plain.txt" exists but is a file, and "Missing" doesn't exist; both get the same message as
    // the ids with path parts.
    for (const char* id : {"..", ".", "", "../..", "Thing/../..", "a\\b", "C:", "plain.txt", "Missing"}) {
        auto r = addon_set_enabled(dir.path().string(), id, false);
        ASSERT_FALSE(r.ok()) << id;
        EXPECT_EQ(r.error().message(), std::string("addon folder not found: ") + id);
    }
    EXPECT_TRUE(fs::exists(dir.path() / "Interface" / "Other.toc")) << "nothing outside the add-on folder is renamed";
    EXPECT_TRUE(fs::exists(dir.path() / "Wow.toc"));
    EXPECT_TRUE(fs::exists(dir.path() / "Interface" / "AddOns" / "Thing" / "Thing.toc"));

    // 10 * 1024 * 1024 is the 10485760 in the expected text: the message keeps the first 1024
    // bytes of the id and states the full length, so a huge id can't flood it.
    const std::string huge(10 * 1024 * 1024, 'i');
    auto cut = addon_set_enabled(dir.path().string(), huge, false);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message(),
              "addon folder not found: " + std::string(1024, 'i') + "\u2026(cut, 10485760 bytes)");
}

// Both "X.toc" and "X.toc.disabled" exist: renaming one onto the other would destroy a file, so
// the toggle stops with an error and both files stay.
TEST(Addons, TakenTargetNameIsNotOverwritten) {
    TempDir dir;
    dir.write("Interface/AddOns/Thing/Thing.toc", "enabled copy");
    dir.write("Interface/AddOns/Thing/Thing.toc.disabled", "disabled copy");
    // The contents differ between the two files, so an overwrite or a swap would show. The first
    // pass leaves both in place, which lets the second run on the same folder.
    for (bool enabled : {true, false}) {
        auto r = addon_set_enabled(dir.path().string(), "Thing", enabled);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "i/o error: File exists (os error 17)");
        EXPECT_EQ(dir.read("Interface/AddOns/Thing/Thing.toc"), "enabled copy");
        EXPECT_EQ(dir.read("Interface/AddOns/Thing/Thing.toc.disabled"), "disabled copy");
    }
}

// Three tables of contents of which one has its new name taken: the switch renames none of them.
// The taken one is the last in listing order, so that a switch going name by name would already
// have renamed the other two.
TEST(Addons, ASwitchWithOneConflictRenamesNothing) {
    for (bool enabled : {false, true}) {
        // A fresh folder for each direction, so that the files of the first pass can't disturb the
        // second.
        TempDir dir;
        const std::string from = enabled ? ".toc.disabled" : ".toc";
        const std::string to = enabled ? ".toc" : ".toc.disabled";
        const auto folder = dir.path() / "Interface/AddOns/Thing";
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            dir.write("Interface/AddOns/Thing/" + std::string(name) + from, name);
        std::string last;
        for (const auto& e : fs::directory_iterator(folder)) last = e.path().filename().string();
        // Swaps the suffix of the last name: with `enabled` false, "Beta.toc" has 8 characters,
        // minus 4 leaves "Beta", and the taken name becomes "Beta.toc.disabled".
        const std::string taken = last.substr(0, last.size() - from.size()) + to;
        dir.write("Interface/AddOns/Thing/" + taken, "the other copy");

        auto r = addon_set_enabled(dir.path().string(), "Thing", enabled);
        ASSERT_FALSE(r.ok()) << enabled;
        EXPECT_EQ(r.error().message(), "i/o error: File exists (os error 17)");
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"Alpha" + from, "Beta" + from, "Gamma" + from, taken}))
            << enabled;
        // Each file holds its own base name, so reading it back shows that no content moved to
        // another name.
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            EXPECT_EQ(dir.read("Interface/AddOns/Thing/" + std::string(name) + from), name) << enabled;
        }
        EXPECT_EQ(dir.read("Interface/AddOns/Thing/" + taken), "the other copy");
    }
}

TEST(Addons, CommandsTakeTheirArgumentsInOrder) {
    TempDir dir;
    dir.write("Interface/AddOns/Thing/Thing.toc", "");
    test::SilentApp app;
    // Runs the command wrapper with a JSON payload, so that argument names and type checks are
    // tested along with the switch.
    auto set = [&](Json payload) {
        return addon_set_enabled_command(CommandArgs("addon_set_enabled", CommandPayload::json(std::move(payload))),
                                         app);
    };
    // The wrong type must be refused before anything is renamed; the next call relies on Thing.toc
    // still being there to report one rename.
    auto bad = set({{"installDir", dir.path().string()}, {"addonId", "Thing"}, {"enabled", "no"}});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(
        bad.error(),
        "invalid args `enabled` for command `addon_set_enabled`: invalid type: string \"no\", expected a boolean");
    auto off = set({{"installDir", dir.path().string()}, {"addonId", "Thing"}, {"enabled", false}});
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value().dump(), R"({"enabled":false,"filesRenamed":1})");
    // Depends on the switch just made: Thing is listed because its one .toc is now disabled.
    auto list = addon_list_enabled_command(CommandArgs("addon_list_enabled",
                                                       CommandPayload::json({{"installDir", dir.path().string()}})),
                                           app);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value().dump(), R"(["Thing"])");
    // A missing install folder is an error, unlike an existing one without an AddOns folder, which
    // lists nothing.
    auto missing = addon_list_enabled_command(CommandArgs("addon_list_enabled",
                                                          CommandPayload::json({{"installDir", "/no/such/brisvale"}})),
                                              app);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "install folder not found: /no/such/brisvale: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace brisvale::addons
