// The launcher's working files are named after the file they become, and a file system takes
// names of at most 255 bytes. Beside a file whose name leaves no room, a working name keeps only
// the start of that name, cut between two characters; the recognisers still know it, and still
// take no other name for it.
#include <climits>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "lib/files/replace_file.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/working_names.h"
#include "lib/text/utf8.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

// What sibling_name puts after the target's name beside a short one: the mark and its own part.
std::size_t tail_length(std::string_view mark) {
    return sibling_name("Config.wtf", mark).filename().native().size() - std::string_view("Config.wtf").size();
}

// A name of `bytes` bytes whose character at byte `at` (counted from the start) is the
// three-byte "€", the rest 'a': a cut at `at + 1` or `at + 2` would split that character.
std::string with_euro_at(std::size_t bytes, std::size_t at) {
    return std::string(at, 'a') + "\xE2\x82\xAC" + std::string(bytes - at - 3, 'a');
}

struct TargetName {
    const char* name;
    std::string target;
};

TargetName euro_at_the_cut(std::string_view mark) {
    // One byte of the "€" inside the room left, two beyond it.
    const std::size_t room = NAME_MAX - tail_length(mark);
    return {"", with_euro_at(250, room - 1)};
}

class WorkingNameBeside : public ::testing::TestWithParam<TargetName> {};

TEST_P(WorkingNameBeside, FitsANameAndIsKnownForItsTargetAlone) {
    for (const std::string_view mark : {kSiblingMark, kReplacementMark}) {
        SCOPED_TRACE(std::string(mark));
        const std::string target = GetParam().target.empty() ? euro_at_the_cut(mark).target : GetParam().target;
        TempDir dir;
        const fs::path target_path = dir.path() / target;

        // A real file of that name, where the file system takes it.
        auto made = create_temp_sibling(target_path, mark);
        ASSERT_TRUE(made.ok()) << "errno " << made.error();
        const std::string name = made->path.filename().native();
        EXPECT_EQ(made->path.parent_path(), dir.path());
        EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
        EXPECT_TRUE(is_valid_utf8(name)) << "cut inside a character";

        // The kept start of the target's name, then the mark and the writer's own part.
        const std::size_t at = name.rfind(mark);
        ASSERT_NE(at, std::string::npos);
        ASSERT_GT(at, 0u);
        const std::string kept = name.substr(0, at), rest = name.substr(at);
        EXPECT_TRUE(target.starts_with(kept));
        if (target.size() + rest.size() <= NAME_MAX) {
            EXPECT_EQ(kept, target) << "a name that fits is kept whole";
        } else {
            EXPECT_GE(kept.size() + rest.size() + 3, static_cast<std::size_t>(NAME_MAX))
                << "no more is cut than needed";
        }

        EXPECT_TRUE(is_sibling_name(name, target_path, mark));
        EXPECT_TRUE(has_sibling_form(name, mark));
        EXPECT_TRUE(is_locked_working_name(name));
        EXPECT_TRUE(is_working_name(name));

        // Names that only look like one for this target: the target itself, a start of it cut one
        // byte shorter or longer, and the name beside another file with the same start.
        EXPECT_FALSE(is_sibling_name(target, target_path, mark));
        EXPECT_FALSE(is_sibling_name(kept.substr(0, kept.size() - 1) + rest, target_path, mark));
        if (kept.size() < target.size()) {
            EXPECT_FALSE(is_sibling_name(target.substr(0, kept.size() + 1) + rest, target_path, mark));
        }
        std::string other = target;
        other[0] = other[0] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(is_sibling_name(name, dir.path() / other, mark));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, WorkingNameBeside,
                         ::testing::Values(TargetName{"Short", "Config.wtf"},
                                           TargetName{"Of240Bytes", std::string(236, 'a') + ".lua"},
                                           TargetName{"Of255Bytes", std::string(251, 'b') + ".lua"},
                                           TargetName{"Of240BytesAllMultiByte",
                                                      [] {
                                                          std::string s;
                                                          for (int i = 0; i < 60; ++i) s += "\xF0\x9F\x98\x80";
                                                          return s;
                                                      }()},
                                           // Filled in per mark, the "€" straddling the cut.
                                           TargetName{"MultiByteCharacterAtTheCut", ""}),
                         test::RowName());

}  // namespace
}  // namespace brisvale
