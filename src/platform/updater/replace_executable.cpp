#include "platform/updater/replace_executable.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/files/replace_file.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/write_all.h"
#include "lib/os_error.h"

namespace brisvale::updater {
namespace {

namespace fs = std::filesystem;

// The copy's name is that of mkostemp's ".{name}.update-XXXXXX", which earlier launchers gave
// theirs too: six letters or digits after the fixed start.
constexpr std::size_t kUniqueLength = 6;
constexpr std::string_view kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

UpdateError install_failed(std::string detail) { return {UpdateErrorKind::InstallFailed, std::move(detail)}; }

fs::path folder_of(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// The fixed start of the new copy's name beside `target`: ".{name}.update-".
std::string copy_name_start(const fs::path& target) { return "." + target.filename().string() + ".update-"; }

fs::path fresh_copy_name(const fs::path& target) {
    std::string name = copy_name_start(target);
    for (std::size_t i = 0; i < kUniqueLength; ++i) {
        name += kLettersAndDigits[::arc4random_uniform(static_cast<std::uint32_t>(kLettersAndDigits.size()))];
    }
    return folder_of(target) / name;
}

// Whether `name` is one that replace_executable gives its new copy: the start, then six letters
// or digits, nothing more.
bool is_copy_name(std::string_view name, const fs::path& target) {
    const std::string start = copy_name_start(target);
    if (name.size() != start.size() + kUniqueLength || !name.starts_with(start)) return false;
    return name.substr(start.size()).find_first_not_of(kLettersAndDigits) == std::string_view::npos;
}

// An earlier update that was killed while it wrote (a closed window, a power loss) left its copy,
// up to a whole package, beside the target: FileReplacement removes those of this form.
constexpr SiblingForm kCopyForm{fresh_copy_name, is_copy_name};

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

Status<UpdateError> replace_executable(const fs::path& target, std::span<const unsigned char> contents) {
    auto begun = FileReplacement::begin(target, kCopyForm);
    if (!begun) {
        return Err(install_failed("cannot write to the folder " + folder_of(target).string() + ": " +
                                  os_error_text(begun.error())));
    }
    FileReplacement& copy = begun.value();
    const std::string copy_path = copy.file().string();

    if (auto w = write_all(copy.fd(), contents.data(), contents.size()); !w) {
        return Err(install_failed("cannot write " + copy_path + ": " + os_error_text(w.error().errnum)));
    }
    if (::fchmod(copy.fd(), 0755) != 0) {
        return Err(install_failed("cannot make " + copy_path + " executable: " + os_error_text(errno)));
    }
    if (auto committed = copy.commit(); !committed) {
        const CommitError& e = committed.error();
        if (e.step == CommitError::Step::Flush) {
            return Err(install_failed("cannot flush " + copy_path + ": " + os_error_text(e.errnum)));
        }
        return Err(install_failed("cannot rename over " + target.string() + ": " + os_error_text(e.errnum)));
    }
    return ok_unit;
}

}  // namespace brisvale::updater
