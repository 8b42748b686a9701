#include "lib/files/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/files/file_id.h"
#include "lib/files/link_target.h"
#include "lib/files/locked_file.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/write_all.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

fs::path fresh_replacement_name(const fs::path& target) { return sibling_name(target, kReplacementMark); }
bool is_replacement_name(std::string_view name, const fs::path& target) {
    return is_sibling_name(name, target, kReplacementMark);
}

// Removes the new files that replacements of `target` left when they were killed while they
// wrote: regular files of that very name that no writer holds now.
void remove_leftovers(const fs::path& target, const SiblingForm& form) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (form.is_one(it->path().filename().native(), target)) remove_unheld(it->path(), Strays::Keep);
    }
}

}  // namespace

const SiblingForm kReplacementForm{fresh_replacement_name, is_replacement_name};

Result<FileReplacement, int> FileReplacement::begin(const fs::path& path, const SiblingForm& form) {
    // A link the user made stays a link: the file it leads to is the one replaced.
    auto target = file_behind_link(path);
    if (!target) return Err(target.error());
    remove_leftovers(target.value(), form);
    auto made = create_locked_sibling(target.value(), form);
    if (!made) return Err(made.error());
    return FileReplacement(std::move(target).value(), std::move(made.value().path), std::move(made.value().fd));
}

void remove_unheld_replacements(const fs::path& folder) {
    remove_unheld_in(folder, [](std::string_view name) { return has_sibling_form(name, kReplacementMark); });
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), file_(std::exchange(other.file_, {})), fd_(std::move(other.fd_)) {}

FileReplacement::~FileReplacement() {
    if (!file_.empty()) ::unlink(file_.c_str());
}

Status<CommitError> FileReplacement::commit() {
    // The flush reports any write the file system could not keep; the file stays open, and
    // locked, through the rename.
    if (::fsync(fd_.get()) != 0) return Err(CommitError{CommitError::Step::Flush, errno});
    if (::rename(file_.c_str(), target_.c_str()) != 0) return Err(CommitError{CommitError::Step::Rename, errno});
    file_.clear();
    fd_.close();
    sync_folder(target_.parent_path());
    return ok_unit;
}

Status<int> replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
    auto begun = FileReplacement::begin(path);
    if (!begun) return Err(begun.error());
    FileReplacement& replacement = begun.value();
    if (auto w = write_all(replacement.fd(), bytes.data(), bytes.size()); !w) return Err(w.error().errnum);
    struct stat old {};
    if (::stat(replacement.target().c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(replacement.fd(), old.st_mode & 07777) != 0) {
        return Err(errno);
    }
    if (auto committed = replacement.commit(); !committed) return Err(committed.error().errnum);
    return ok_unit;
}

}  // namespace brisvale
