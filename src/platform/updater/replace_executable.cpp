#include "platform/updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/files/file_id.h"
#include "lib/files/locked_file.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/os_error.h"

namespace brisvale::updater {
namespace {

// mkostemp's six letters and digits after the name's fixed start.
constexpr std::size_t kUniqueLength = 6;
// A new name whose lock another launcher's sweep took first is given up for another; a few
// rounds suffice unless sweeps keep coming.
constexpr int kRounds = 16;

UpdateError install_failed(std::string detail) { return {UpdateErrorKind::InstallFailed, std::move(detail)}; }

std::filesystem::path folder_of(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The fixed start of the new copy's name beside `target`: ".{name}.update-".
std::string copy_name_start(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".update-";
}

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether `name` is one that replace_executable gives its new copy: the start, then six letters
// or digits, nothing more.
bool is_copy_name(std::string_view name, std::string_view start) {
    if (name.size() != start.size() + kUniqueLength || !name.starts_with(start)) return false;
    for (char c : name.substr(start.size())) {
        if (!is_letter_or_digit(c)) return false;
    }
    return true;
}

// The new copy while it is written: open and locked from its creation until it is renamed into
// place, so that no other launcher's sweep takes it meanwhile. Removed unless the rename took it
// over, while still locked.
class NewCopy {
public:
    NewCopy(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    ~NewCopy() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    NewCopy(const NewCopy&) = delete;
    NewCopy& operator=(const NewCopy&) = delete;
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    UniqueFd fd_;
    std::string path_;
};

// A new, empty file beside the target under a name of its own, locked; or the errno of why the
// folder took none.
Result<std::unique_ptr<NewCopy>, int> create_new_copy(const std::filesystem::path& folder, const std::string& start) {
    const std::string pattern = (folder / (start + std::string(kUniqueLength, 'X'))).string();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
        if (!fd) return Err(errno);
        // Between the creation and the lock another launcher's sweep may have taken the new file
        // for a leftover and removed it: a name that no longer leads to it is given up.
        if (lock_without_waiting(fd.get()) == 0 && names_open_file(name.data(), fd.get())) {
            return std::make_unique<NewCopy>(std::move(fd), std::string(name.data()));
        }
    }
    return Err(EWOULDBLOCK);
}

// Removes the copies beside `target` that earlier updates left when they were killed while they
// wrote: regular files of that very name that no update is writing now. Links, folders and
// special files under such a name are left alone, as is every other name.
void remove_stale_copies(const std::filesystem::path& target) {
    const std::string start = copy_name_start(target);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_of(target), ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (is_copy_name(it->path().filename().string(), start)) remove_unheld(it->path(), Strays::Keep);
    }
}

}  // namespace

Result<std::filesystem::path, UpdateError> running_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Err(install_failed("cannot find the running executable: " + os_error_text(ec)));
    // After a rename over it, the link names the old file with this suffix; the new program lives
    // at the original path.
    constexpr std::string_view kDeleted = " (deleted)";
    std::string text = path.string();
    if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) {
        text.resize(text.size() - kDeleted.size());
        path = text;
    }
    return path;
}

Status<UpdateError> replace_executable(const std::filesystem::path& target, std::span<const unsigned char> contents) {
    const auto folder = folder_of(target);
    // An earlier update that was killed while it wrote (a closed window, a power loss) left its
    // copy, up to a whole package, beside the target.
    remove_stale_copies(target);
    auto created = create_new_copy(folder, copy_name_start(target));
    if (!created) {
        return Err(
            install_failed("cannot write to the folder " + folder.string() + ": " + os_error_text(created.error())));
    }
    NewCopy& copy = *created.value();

    if (auto w = write_all(copy.fd(), contents.data(), contents.size()); !w) {
        return Err(install_failed("cannot write " + copy.path() + ": " + os_error_text(w.error().errnum)));
    }
    if (::fchmod(copy.fd(), 0755) != 0) {
        return Err(install_failed("cannot make " + copy.path() + " executable: " + os_error_text(errno)));
    }
    // The flush reports any write the file system could not keep; the copy stays open (and
    // locked) through the rename.
    if (::fsync(copy.fd()) != 0) {
        return Err(install_failed("cannot flush " + copy.path() + ": " + os_error_text(errno)));
    }
    if (::rename(copy.path().c_str(), target.c_str()) != 0) {
        return Err(install_failed("cannot rename over " + target.string() + ": " + os_error_text(errno)));
    }
    copy.release();
    // Make the rename itself durable; the new file is complete either way.
    sync_folder(folder);
    return ok_unit;
}

}  // namespace brisvale::updater
