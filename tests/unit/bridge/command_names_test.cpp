// The native command table and the UI's command map name the same commands. The map's name list
// (COMMAND_NAMES in ui/api/commands.ts) is exhaustive by type, so comparing it with the table
// catches a command that only one side has, whichever side gained it.
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "support/read_file.h"

namespace brisvale {
namespace {

struct UiNames {
    std::set<std::string> names;
    std::vector<std::string> problems;  // lines that are not one name, repeated names, no list
};

// Reads the lines `  <name>: true,` of the object literal `export const COMMAND_NAMES = {`.
// Any other line inside it is a problem, so a change of its layout cannot hide a name.
UiNames read_ui_command_names(const std::string& source) {
    UiNames out;
    std::istringstream lines(source);
    std::string line;
    bool inside = false;
    bool closed = false;
    const std::regex entry(R"(^\s*([A-Za-z0-9_]+): true,?\s*$)");
    while (std::getline(lines, line)) {
        if (!inside) {
            inside = line.starts_with("export const COMMAND_NAMES = {");
            continue;
        }
        if (line.starts_with("}")) {
            closed = true;
            break;
        }
        std::smatch m;
        if (!std::regex_match(line, m, entry)) {
            out.problems.push_back("not a name line: " + line);
        } else if (!out.names.insert(m[1].str()).second) {
            out.problems.push_back("named twice: " + m[1].str());
        }
    }
    if (!closed) out.problems.push_back("no complete `export const COMMAND_NAMES = {` ... `}` block");
    return out;
}

std::vector<std::string> only_in(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::vector<std::string> out;
    for (const auto& name : a) {
        if (!b.contains(name)) out.push_back(name);
    }
    return out;
}

TEST(CommandNames, TheUiCommandMapAndTheNativeTableNameTheSameCommands) {
    const std::string source = test::read_file(BRISVALE_UI_COMMANDS_TS);
    ASSERT_FALSE(source.empty()) << "could not read " << BRISVALE_UI_COMMANDS_TS;
    const UiNames ui = read_ui_command_names(source);
    EXPECT_EQ(ui.problems, std::vector<std::string>{});

    std::set<std::string> native;
    for (const CommandSpec& spec : command_table()) {
        EXPECT_TRUE(native.insert(std::string(spec.name)).second) << "registered twice: " << spec.name;
    }

    EXPECT_EQ(only_in(native, ui.names), std::vector<std::string>{}) << "in the native table, not in COMMAND_NAMES";
    EXPECT_EQ(only_in(ui.names, native), std::vector<std::string>{}) << "in COMMAND_NAMES, not in the native table";
    EXPECT_FALSE(native.empty());
}

// The reader itself: a layout it does not know is reported, never read as fewer names.
TEST(CommandNames, TheReaderReportsLinesItCannotRead) {
    struct Case {
        const char* name;
        const char* source;
        std::set<std::string> names;
        std::size_t problems;
    } cases[] = {
        {"two names",
         "x\nexport const COMMAND_NAMES = {\n  a_b: true,\n  c2: true\n} satisfies X;\n",
         {"a_b", "c2"},
         0},
        {"a quoted name", "export const COMMAND_NAMES = {\n  \"a\": true,\n  b: true,\n};\n", {"b"}, 1},
        {"two names on a line", "export const COMMAND_NAMES = {\n  a: true, b: true,\n};\n", {}, 1},
        {"a name twice", "export const COMMAND_NAMES = {\n  a: true,\n  a: true,\n};\n", {"a"}, 1},
        {"no list", "export const OTHER = {\n  a: true,\n};\n", {}, 1},
        {"no end", "export const COMMAND_NAMES = {\n  a: true,\n", {"a"}, 1},
    };
    for (const auto& c : cases) {
        const UiNames read = read_ui_command_names(c.source);
        EXPECT_EQ(read.names, c.names) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
    }
}

}  // namespace
}  // namespace brisvale
