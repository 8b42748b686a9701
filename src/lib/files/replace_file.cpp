#include "lib/files/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "lib/files/link_target.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/write_all.h"

namespace brisvale {

Result<FileReplacement, int> FileReplacement::begin(const std::filesystem::path& path) {
    // A link the user made stays a link: the file it leads to is the one replaced.
    auto target = file_behind_link(path);
    if (!target) return Err(target.error());
    auto made = create_temp_sibling(target.value());
    if (!made) return Err(made.error());
    return FileReplacement(std::move(target).value(), std::move(made.value().path), std::move(made.value().fd));
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), file_(std::exchange(other.file_, {})), fd_(std::move(other.fd_)) {}

FileReplacement::~FileReplacement() {
    if (!file_.empty()) ::unlink(file_.c_str());
}

Status<int> FileReplacement::commit() {
    // The flush reports any write the file system could not keep.
    if (::fsync(fd_.get()) != 0) return Err(errno);
    if (const int e = fd_.close(); e != 0) return Err(e);
    if (::rename(file_.c_str(), target_.c_str()) != 0) return Err(errno);
    file_.clear();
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
    return replacement.commit();
}

}  // namespace brisvale
