#include "commands/backup/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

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

// The folder `name` in the folder open on `folder_fd`, a link there never followed.
int open_folder_at(int folder_fd, const std::string& name) {
    return ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// walk_failure, unless `visitor` leaves out what is closed to it and `err` says it is.
std::optional<BackupError> failure_in(const WalkVisitor& visitor, int err, const std::filesystem::path& shown) {
    if ((err == EACCES || err == EPERM) && visitor.leaves_out_what_is_closed()) return std::nullopt;
    return walk_failure(err, shown);
}

}  // namespace

std::optional<BackupError> walk_failure(int err, const std::filesystem::path& shown) {
    switch (err) {
        case ENOENT:   // gone
        case ENOTDIR:  // a file now
        case ELOOP:    // a link now
            return std::nullopt;
        default: return path_error(BackupErrorKind::Io, shown, os_error_text(err));
    }
}

Status<BackupError> walk_folder(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                                WalkVisitor& visitor, std::vector<MetEntry>* met) {
    std::string path = top_path;
    std::vector<Level> stack;
    const auto failure = [&](int err) { return failure_in(visitor, err, install_folder / path); };
    // Lists the folder open on `folder`, named `path` now, and goes into it.
    const auto enter = [&](UniqueFd folder) -> Status<BackupError> {
        auto names = names_in(folder.get());
        if (!names) {
            if (auto failed = failure(names.error())) return Err(std::move(*failed));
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
            if (auto failed = failure(errno)) return Err(std::move(*failed));
            continue;
        }
        if (met) met->push_back(MetEntry{stack.size(), name, st});
        if (!S_ISDIR(st.st_mode)) {
            if (auto done = visitor.other(folder_fd, name, path, st); !done) return done;
            continue;
        }
        if (auto done = visitor.folder(path); !done) return done;
        UniqueFd inner(open_folder_at(folder_fd, name));
        if (!inner) {
            if (auto failed = failure(errno)) return Err(std::move(*failed));
            continue;
        }
        // `level` and `name` may move with the stack from here on.
        if (auto entered = enter(std::move(inner)); !entered) return entered;
    }
    return ok_unit;
}

Status<BackupError> walk_again(UniqueFd top, const std::string& top_path, const std::filesystem::path& install_folder,
                               const std::vector<MetEntry>& met, WalkVisitor& visitor) {
    struct Open {
        UniqueFd folder;
        std::size_t path_length = 0;  // of the folder's own path
    };
    std::string path = top_path;
    std::vector<Open> stack;
    stack.push_back(Open{std::move(top), path.size()});
    // Entries deeper than this lay in a folder that could not be opened again: left out.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t left_out_below = kNone;
    for (const MetEntry& entry : met) {
        if (entry.depth > left_out_below) continue;
        left_out_below = kNone;
        // Back to the folder that listed it: every folder after the entry's own depth is done.
        stack.resize(entry.depth);
        const int folder_fd = stack.back().folder.get();
        path.resize(stack.back().path_length);
        path += '/';
        path += entry.name;
        if (!S_ISDIR(entry.st.st_mode)) {
            if (auto done = visitor.other(folder_fd, entry.name, path, entry.st); !done) return done;
            continue;
        }
        if (auto done = visitor.folder(path); !done) return done;
        UniqueFd inner(open_folder_at(folder_fd, entry.name));
        if (!inner) {
            if (auto failed = failure_in(visitor, errno, install_folder / path)) return Err(std::move(*failed));
            left_out_below = entry.depth;
            continue;
        }
        stack.push_back(Open{std::move(inner), path.size()});
    }
    return ok_unit;
}

}  // namespace brisvale::backup
