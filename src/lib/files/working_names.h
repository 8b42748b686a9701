#pragma once
// The names of the launcher's own working files beside the files they become, so that a walk of
// a game folder tells them from the player's files.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace brisvale {

// How many bytes of the name `name` a working file named after it keeps when `ending` bytes follow
// them: the whole name when both fit in one name of the file system (NAME_MAX, 255 bytes), else
// the longest start of it that leaves room for the ending, cut between two characters (a name
// that is no UTF-8 there is cut at the byte). The same name and ending length always give the same
// cut, so a recogniser works it out again.
std::size_t kept_name_length(std::string_view name, std::size_t ending);

// `file` with `ending` after as much of its name as kept_name_length keeps: the fixed working name
// beside a file, whatever the length of the file's own name.
std::filesystem::path with_working_ending(const std::filesystem::path& file, std::string_view ending);

// Ends the name of a file's rewrite while it is written, before it is renamed over the file
// (Config.wtf, the features file): one fixed name per file, emptied and reused by its one writer.
inline constexpr std::string_view kRewriteMark = ".brisvale-tmp";
// Ends the name of an archive entry's staging file while the client is extracted.
inline constexpr std::string_view kExtractMark = ".brisvale-extract";
// Ends the name of the record a commit of many files keeps while it swaps them (CommitRecord),
// removed only by that commit or by the run that puts a killed one right.
inline constexpr std::string_view kCommitRecordMark = ".brisvale-commit";

// Whether `name` is a working file that its writer locks from its creation until it is in place
// or gone, so that a sweep may remove it once no writer holds it (remove_unheld_at): a new file
// staged by StagedFiles ("{name}.brisvale-{pid}-{stamp}-{n}"), an old one it keeps while it
// commits ("{name}.brisvale-old-{pid}-{stamp}-{n}", which a sweep removes only once its target
// holds a file again: kept_file_replaced), or a replacement's new file
// ("{name}.brisvale-new-{pid}-{stamp}-{n}").
bool is_locked_working_name(std::string_view name);

// Whether `name` is any working file of the launcher: those above, the temporaries of a fixed
// name that their one writer empties and reuses, which nobody else may remove (kRewriteMark,
// kExtractMark), and a commit's record (kCommitRecordMark).
bool is_working_name(std::string_view name);

}  // namespace brisvale
