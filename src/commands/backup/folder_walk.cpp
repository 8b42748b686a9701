#include "commands/backup/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/game_folder.h"
#include "lib/os_error.h"

namespace brisvale::backup {
namespace {

// The names in the folder open on `folder` (its own descriptor stays open and unmoved), or the
// errno of why it could not be listed.
Result<std::vector<std::string>, int> names_in(int folder) {
    // The listing reads through a descriptor of its own, closed with it, so that its buffer is
    // not kept for every level of a deep tree.
    UniqueFd listed(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!listed) return Err(errno);
    DIR* listing = ::fdopendir(listed.get());
    if (!listing) return Err(errno);
    listed.release();      // the listing owns it now
    ::rewinddir(listing);  // the copy shares its position with the descriptor kept
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(listing);
        if (!d) break;
        const std::string_view n = d->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    const int err = errno;
    ::closedir(listing);
    if (err != 0) return Err(err);
    return names;
}

struct Level {
    UniqueFd folder;
    std::vector<std::string> names;
    std::size_t next = 0;
    std::size_t path_length = 0;  // of the folder's own path
};

}  // namespace

std::optional<BackupError> walk_failure(int err, const std::filesystem::path& shown) {
    switch (err) {
        case ENOENT:   // gone
        case ENOTDIR:  // a file now
        case ELOOP:    // a link now
        case EACCES:
        case EPERM: return std::nullopt;
        default: return BackupError{BackupErrorKind::Io, path_text(shown) + ": " + os_error_text(err)};
    }
}

Status<BackupError> walk_folder(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                                WalkVisitor& visitor) {
    std::string path = top_path;
    std::vector<Level> stack;
    // Lists the folder open on `folder`, named `path` now, and goes into it.
    const auto enter = [&](UniqueFd folder) -> Status<BackupError> {
        auto names = names_in(folder.get());
        if (!names) {
            if (auto failed = walk_failure(names.error(), install_folder / path)) return Err(std::move(*failed));
            return ok_unit;
        }
        stack.push_back(Level{std::move(folder), std::move(names).value(), 0, path.size()});
        return ok_unit;
    };
    if (auto entered = enter(std::move(top)); !entered) return entered;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.names.size()) {
            stack.pop_back();
            continue;
        }
        const std::string& name = level.names[level.next++];
        const int folder_fd = level.folder.get();
        path.resize(level.path_length);
        path += '/';
        path += name;

        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (auto failed = walk_failure(errno, install_folder / path)) return Err(std::move(*failed));
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (auto done = visitor.other(folder_fd, name, path, st); !done) return done;
            continue;
        }
        if (auto done = visitor.folder(path); !done) return done;
        UniqueFd inner(::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) {
            if (auto failed = walk_failure(errno, install_folder / path)) return Err(std::move(*failed));
            continue;
        }
        // `level` and `name` may move with the stack from here on.
        if (auto entered = enter(std::move(inner)); !entered) return entered;
    }
    return ok_unit;
}

}  // namespace brisvale::backup
