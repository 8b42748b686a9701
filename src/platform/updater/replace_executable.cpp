#include "platform/updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/os_error.h"

namespace brisvale::updater {
namespace {

UpdateError install_failed(std::string detail) { return {UpdateErrorKind::InstallFailed, std::move(detail)}; }

// Closes the descriptor and removes the temporary file unless the rename has taken it over.
class TempFile {
public:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TempFile() {
        fd_.reset();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // 0, or the errno of a failed close.
    int close() { return fd_.close(); }
    void release() { path_.clear(); }

private:
    UniqueFd fd_;
    std::string path_;
};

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
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string leaf = ".";
    leaf += target.filename().string();
    leaf += ".update-XXXXXX";
    std::string pattern = (folder / leaf).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Err(install_failed("cannot write to the folder " + folder.string() + ": " + os_error_text(errno)));
    }
    TempFile temp(fd, std::string(name.data()));

    if (auto w = write_all(temp.fd(), contents.data(), contents.size()); !w) {
        return Err(install_failed("cannot write " + temp.path() + ": " + os_error_text(w.error().errnum)));
    }
    if (::fchmod(temp.fd(), 0755) != 0) {
        return Err(install_failed("cannot make " + temp.path() + " executable: " + os_error_text(errno)));
    }
    if (::fsync(temp.fd()) != 0) {
        return Err(install_failed("cannot flush " + temp.path() + ": " + os_error_text(errno)));
    }
    if (const int e = temp.close(); e != 0) {
        return Err(install_failed("cannot close " + temp.path() + ": " + os_error_text(e)));
    }
    if (::rename(temp.path().c_str(), target.c_str()) != 0) {
        return Err(install_failed("cannot rename over " + target.string() + ": " + os_error_text(errno)));
    }
    temp.release();
    // Make the rename itself durable; the new file is complete either way.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok_unit;
}

}  // namespace brisvale::updater
