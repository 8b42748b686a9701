#include "lib/files/working_names.h"

#include "lib/files/commit_record.h"
#include "lib/files/replace_file.h"
#include "lib/files/temp_sibling.h"

namespace brisvale {
namespace {

// The endings of the working files of a fixed name, each after a name of at least one character.
constexpr std::string_view kFixedEndings[] = {kRewriteMark, kExtractMark, kCommitRecordMark};

}  // namespace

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
