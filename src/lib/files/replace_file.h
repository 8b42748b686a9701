#pragma once
#include <filesystem>
#include <string_view>

#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale {

// What a failed commit could not do: flush the new file (nothing was renamed), or rename it.
struct CommitError {
    enum class Step { Flush, Rename };
    Step step = Step::Flush;
    int errnum = 0;
};

// What names a replacement's new file, and nothing else beside its target.
inline constexpr std::string_view kReplacementMark = ".brisvale-new-";

// The form of a replacement's new file unless its writer has another:
// "{name}.brisvale-new-{pid}-{stamp}-{n}" (sibling_name).
extern const SiblingForm kReplacementForm;

// A file's new contents, written to a new file beside it and put in its place in one step. Until
// the rename the old file stays whole, so a crash or a full disk never leaves it empty or cut
// short; a replacement that is not committed leaves nothing of its own. When the path given is a
// symbolic link, the file it leads to is replaced (its new file written beside it) and the link
// stays; a link to a name that no file has yet, in a folder that exists, gets that file created.
//
// A process killed while it writes (a closed window, a power loss) cannot remove its new file,
// which may be as large as the file replaced. So the new file is named for its target in a form
// of its writer's own (kReplacementForm unless the writer has another) and locked
// (lock_without_waiting) from its creation until it is closed, and each replacement first removes
// the regular files of that very form beside its target that no writer holds. Links, folders and
// special files of that form are left alone, as is every other name.
class FileReplacement {
public:
    // Removes the leftovers of `form` beside the file `path` leads to, then creates the new, empty
    // file (0666 less the umask) there under a name of that form. A link that leads nowhere (into
    // a missing folder, or a loop) fails with ENOENT or ELOOP and nothing is made; otherwise the
    // errno of why the folder took no new file.
    static Result<FileReplacement, int> begin(const std::filesystem::path& path,
                                              const SiblingForm& form = kReplacementForm);

    ~FileReplacement();  // removes the new file unless it was committed
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The new file, open for writing.
    int fd() const { return fd_.get(); }
    // Its name, until it is committed.
    const std::filesystem::path& file() const { return file_; }
    // The file replaced: the path given, or the end of the link there.
    const std::filesystem::path& target() const { return target_; }

    // Flushes the new file to the disk, renames it over the target (still locked, so that no
    // sweep takes it first) and flushes the folder; the step that failed and its errno, after
    // which the old file is as it was.
    Status<CommitError> commit();

private:
    FileReplacement(std::filesystem::path target, std::filesystem::path file, UniqueFd fd)
        : target_(std::move(target)), file_(std::move(file)), fd_(std::move(fd)) {}

    std::filesystem::path target_;
    std::filesystem::path file_;  // empty once committed
    UniqueFd fd_;
};

// Removes from `folder` every new file of kReplacementForm, whatever target it was for, that no
// writer holds: what replacements killed there left, under names no later one may ever use again
// (a backup archive named by its date). Regular files only, no link followed.
void remove_unheld_replacements(const std::filesystem::path& folder);

// Puts `bytes` at `path` in one step (FileReplacement). The new file keeps the old one's
// permission bits (0666 less the umask when there was none). On failure the old file is as it
// was, no temporary file is left, and the errno says why.
Status<int> replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brisvale
