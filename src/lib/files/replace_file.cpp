#include "lib/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/link_target.h"
#include "lib/files/open_regular.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/write_all.h"

namespace brisvale {

Status<int> replace_file_contents(const std::filesystem::path& link_or_file, std::string_view bytes) {
    // A link the user made stays a link: the file it leads to is the one replaced.
    auto resolved = file_behind_link(link_or_file);
    if (!resolved) return Err(resolved.error());
    const std::filesystem::path& path = resolved.value();

    struct stat old {};
    const bool had_file = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    auto tmp = create_temp_sibling(path);
    if (!tmp) return Err(tmp.error());
    const std::filesystem::path& tmp_path = tmp.value().path;
    auto fail = [&](int err) -> Status<int> {
        ::unlink(tmp_path.c_str());
        return Err(err);
    };
    UniqueFd& fd = tmp.value().fd;
    int err = 0;
    if (auto w = write_all(fd.get(), bytes.data(), bytes.size()); !w) err = w.error().errnum;
    if (!err && had_file && ::fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
    if (!err && ::fsync(fd.get()) != 0) err = errno;
    if (const int e = fd.close(); e != 0 && !err) err = e;
    if (err) return fail(err);
    if (::rename(tmp_path.c_str(), path.c_str()) != 0) return fail(errno);
    sync_folder(path.parent_path());
    return ok_unit;
}

}  // namespace brisvale
