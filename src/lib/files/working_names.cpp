#include "lib/files/working_names.h"

#include <climits>
#include <string>

#include "lib/files/commit_record.h"
#include "lib/files/replace_file.h"
#include "lib/files/temp_sibling.h"

namespace brisvale {
namespace {

// The endings of the working files of a fixed name, each after a name of at least one character.
constexpr std::string_view kFixedEndings[] = {kRewriteMark, kExtractMark, kCommitRecordMark};

// The longest a UTF-8 sequence runs on after its first byte.
constexpr std::size_t kMostContinuationBytes = 3;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t kept_name_length(std::string_view name, std::size_t ending) {
    const std::size_t room = ending >= NAME_MAX ? 0 : NAME_MAX - ending;
    if (name.size() <= room) return name.size();
    // name[room] is the first byte left out: while it continues a character, that character
    // would be split, so it goes whole.
    for (std::size_t cut = room; cut + kMostContinuationBytes >= room && cut > 0; --cut) {
        if (!is_continuation_byte(name[cut])) return cut;
    }
    return room;
}

std::filesystem::path with_working_ending(const std::filesystem::path& file, std::string_view ending) {
    const std::string name = file.filename().native();
    std::string working = name.substr(0, kept_name_length(name, ending.size()));
    working += ending;
    std::filesystem::path path = file;
    path.replace_filename(working);
    return path;
}

bool is_locked_working_name(std::string_view name) {
    return has_sibling_form(name, kSiblingMark) || has_sibling_form(name, kReplacementMark) ||
           has_sibling_form(name, kKeptMark);
}

bool is_working_name(std::string_view name) {
    if (is_locked_working_name(name)) return true;
    for (const std::string_view ending : kFixedEndings) {
        if (name.size() > ending.size() && name.ends_with(ending)) return true;
    }
    return false;
}

}  // namespace brisvale
