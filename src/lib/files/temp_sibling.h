#pragma once
// Files written beside the file they will replace, so that a rename puts them in place in one step.
#include <filesystem>
#include <string_view>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// What a sibling's name has between its target's name and its own part.
inline constexpr std::string_view kSiblingMark = ".brisvale-";

// A name beside `target` of its own ("{name}{mark}{pid}-{stamp}-{n}", the stamp in hex); nothing
// is created. A writer that sweeps up its own leftovers gives them a mark of their own. Beside a
// target whose name leaves no room for the rest in one name of the file system, "{name}" is only
// the start of it (kept_name_length).
std::filesystem::path sibling_name(const std::filesystem::path& target, std::string_view mark = kSiblingMark);

// Whether `name` is one that sibling_name gives beside `target` with `mark`: the target's whole
// name, or exactly the start that sibling_name cuts it to, before the mark and its own part.
bool is_sibling_name(std::string_view name, const std::filesystem::path& target, std::string_view mark);
// Whether `name` is one that sibling_name gives with `mark` beside any target: for a sweep of a
// folder, which meets the working files of every target in it.
bool has_sibling_form(std::string_view name, std::string_view mark);

// A form of names that a writer gives the files it makes beside their targets, so that it knows
// the ones its killed runs left there, and no other file.
struct SiblingForm {
    // A fresh name of the form beside `target`; nothing is created.
    std::filesystem::path (*fresh)(const std::filesystem::path& target);
    // Whether `name`, one in the target's folder, is of the form for `target`.
    bool (*is_one)(std::string_view name, const std::filesystem::path& target);
};

// A file made by create_temp_sibling: its name, and the file itself, open for writing.
struct TempSibling {
    std::filesystem::path path;
    UniqueFd fd;
};

// A new, empty file beside `target` under a name of its own (sibling_name with `mark`), created
// with the default mode (0666 less the umask). Gives it open, so that its writer never opens that
// name again (whatever took it meanwhile), or the errno of why it could not be made.
Result<TempSibling, int> create_temp_sibling(const std::filesystem::path& target, std::string_view mark = kSiblingMark);
// The same with a name of `form`.
Result<TempSibling, int> create_temp_sibling(const std::filesystem::path& target, const SiblingForm& form);

// A new, empty file of `form` beside `target`, as create_temp_sibling makes it, locked
// (lock_without_waiting) from before its writer changes a byte: a sweep of that form removes only
// the files no writer holds, so while the descriptor (or a copy of it) stays open the file is
// safe. A new file that another sweep took between its creation and its lock is given up for
// another; the errno of why the folder took no new file.
Result<TempSibling, int> create_locked_sibling(const std::filesystem::path& target, const SiblingForm& form);

// Flushes a folder's entries (a rename or a new name in it) to the disk. Best effort: a failure
// changes nothing the caller could act on.
void sync_folder(const std::filesystem::path& folder);

}  // namespace brisvale
