#include "lib/files/commit_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <thread>

#include "lib/files/file_id.h"
#include "lib/files/locked_file.h"
#include "lib/files/open_regular.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/write_all.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

// The record: this line, then per file its flag ('1': the target had a file) and its three paths,
// each ended by a NUL (no path holds one), and last this end line. A record without its end line
// was cut short while it was written, before any file was swapped.
constexpr std::string_view kHeader = "brisvale commit record 1\n";
constexpr std::string_view kEnd = "end\n";

// `path` as the record keeps it: relative to the record's folder when it lies under it, so that
// the record still holds when that folder is moved or reached by another spelling.
std::string stored_path(const fs::path& path, const fs::path& folder) {
    const fs::path inside = path.lexically_relative(folder);
    if (!inside.empty() && *inside.begin() != ".." && *inside.begin() != ".") return inside.native();
    return path.native();
}

struct Parsed {
    std::vector<CommitEntry> entries;
    bool whole = false;  // its end line is there
};

// Whether the paths of `e` are those a commit gives: its staged and kept files beside its target
// under their own forms. Nothing but a target and those two names beside it is ever renamed or
// removed on a record's word.
bool well_formed(const CommitEntry& e) {
    const fs::path folder = e.target.parent_path();
    return e.target.has_filename() && e.staged.parent_path() == folder && e.kept.parent_path() == folder &&
           is_sibling_name(e.staged.filename().native(), e.target, kSiblingMark) &&
           is_sibling_name(e.kept.filename().native(), e.target, kKeptMark);
}

// The entries of a record in `folder`; EBADMSG for text that no commit wrote.
Result<Parsed, int> parse(std::string_view text, const fs::path& folder) {
    Parsed parsed;
    if (!text.starts_with(kHeader)) {
        // Cut short before its first line was whole: nothing in it.
        if (kHeader.starts_with(text)) return parsed;
        return Err(EBADMSG);
    }
    std::string_view rest = text.substr(kHeader.size());
    const auto field = [&](fs::path& out) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) return false;
        const fs::path stored{std::string(rest.substr(0, end))};
        out = stored.is_absolute() ? stored : folder / stored;
        rest.remove_prefix(end + 1);
        return true;
    };
    for (;;) {
        if (rest == kEnd) {
            parsed.whole = true;
            return parsed;
        }
        if (kEnd.starts_with(rest)) return parsed;
        if (rest[0] != 'E') return Err(EBADMSG);
        if (rest.size() < 3) return parsed;
        if ((rest[1] != '0' && rest[1] != '1') || rest[2] != '\0') return Err(EBADMSG);
        CommitEntry entry;
        entry.existed = rest[1] == '1';
        rest.remove_prefix(3);
        if (!field(entry.target) || !field(entry.staged) || !field(entry.kept)) return parsed;
        if (!well_formed(entry)) return Err(EBADMSG);
        parsed.entries.push_back(std::move(entry));
    }
}

// Every byte of the file open on `fd`.
Result<std::string, int> read_all(int fd) {
    std::string text;
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Err(errno);
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// What is at `path` (a link not followed); nothing when there is nothing.
std::optional<struct stat> look(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool same_file(const struct stat& a, const struct stat& b) { return file_id_of(a) == file_id_of(b); }

Status<SwapFailure> remove_if_there(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Err(SwapFailure{path, errno});
    return ok_unit;
}

// Puts the kept old file of `e` back at its target, or removes it where the target already holds
// that very file (a second link made before the new file went in).
Status<SwapFailure> put_kept_back(const CommitEntry& e, const struct stat& kept) {
    if (auto target = look(e.target); target && same_file(*target, kept)) return remove_if_there(e.kept);
    if (::rename(e.kept.c_str(), e.target.c_str()) != 0) return Err(SwapFailure{e.target, errno});
    return ok_unit;
}

// The kept old files removed: every new file is in. One whose target has no file (taken away
// since) is put back instead, and one whose target is no regular file now (the player put a folder
// or a link there) is left alone: a kept old file is never thrown away while it is the only copy.
Status<SwapFailure> finish_commit(const std::vector<CommitEntry>& entries) {
    for (const CommitEntry& e : entries) {
        const auto kept = look(e.kept);
        if (!kept || !S_ISREG(kept->st_mode)) continue;
        const auto target = look(e.target);
        if (!target) {
            if (auto back = put_kept_back(e, *kept); !back) return back;
        } else if (S_ISREG(target->st_mode)) {
            if (auto removed = remove_if_there(e.kept); !removed) return removed;
        }
    }
    return ok_unit;
}

void sync_folders_of(const std::vector<CommitEntry>& entries) {
    std::set<fs::path> folders;
    for (const CommitEntry& e : entries) folders.insert(e.target.parent_path());
    for (const fs::path& folder : folders) sync_folder(folder);
}

}  // namespace

Result<CommitRecord, SwapFailure> CommitRecord::write(const fs::path& path, const std::vector<CommitEntry>& entries) {
    auto made = open_regular(path, O_RDWR | O_CREAT | O_EXCL, Links::Refuse, 0644);
    if (!made) return Err(SwapFailure{path, made.error().errnum ? made.error().errnum : EEXIST});
    UniqueFd fd = std::move(made).value();
    CommitRecord record(path, std::move(fd));
    const auto failed = [&](int err) {
        record.remove();
        return Err(SwapFailure{path, err});
    };
    if (const int locked = lock_without_waiting(record.fd_.get()); locked != 0) return failed(locked);

    const fs::path folder = path.parent_path();
    std::string text(kHeader);
    for (const CommitEntry& e : entries) {
        text += 'E';
        text += e.existed ? '1' : '0';
        text += '\0';
        for (const fs::path* p : {&e.target, &e.staged, &e.kept}) {
            text += stored_path(fs::absolute(*p), folder);
            text += '\0';
        }
    }
    text += kEnd;
    if (auto w = write_all(record.fd_.get(), text.data(), text.size()); !w) return failed(w.error().errnum);
    if (::fsync(record.fd_.get()) != 0) return failed(errno);
    sync_folder(folder);
    return record;
}

void CommitRecord::remove() {
    if (!fd_) return;
    // Removed while still locked: a run waiting for it then finds the name gone.
    ::unlink(path_.c_str());
    sync_folder(path_.parent_path());
    fd_.close();
}

Status<SwapFailure> undo_commit(const std::vector<CommitEntry>& entries) {
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (const auto kept = look(e->kept); kept && S_ISREG(kept->st_mode)) {
            if (auto back = put_kept_back(*e, *kept); !back) return back;
            continue;
        }
        // A target that had no file got its new one when its staged file is gone.
        const auto target = look(e->target);
        if (!e->existed && !look(e->staged) && target && S_ISREG(target->st_mode)) {
            if (auto removed = remove_if_there(e->target); !removed) return removed;
        }
    }
    for (const CommitEntry& e : entries) {
        if (auto removed = remove_if_there(e.staged); !removed) return removed;
    }
    sync_folders_of(entries);
    return ok_unit;
}

Status<SwapFailure> recover_commit(const fs::path& path, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto opened = open_regular(path, O_RDWR, Links::Refuse);
        if (!opened) {
            if (opened.error().missing()) return ok_unit;
            return Err(SwapFailure{path, opened.error().errnum ? opened.error().errnum : EINVAL});
        }
        const UniqueFd& fd = opened.value();
        if (const int locked = lock_without_waiting(fd.get()); locked == EWOULDBLOCK) {
            if (std::chrono::steady_clock::now() >= until) return Err(SwapFailure{path, EWOULDBLOCK});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        } else if (locked != 0) {
            return Err(SwapFailure{path, locked});
        }
        // The run that held it may have ended its commit and removed it meanwhile.
        if (!names_open_file(path, fd.get())) continue;

        auto text = read_all(fd.get());
        if (!text) return Err(SwapFailure{path, text.error()});
        auto parsed = parse(text.value(), path.parent_path());
        if (!parsed) return Err(SwapFailure{path, parsed.error()});
        const std::vector<CommitEntry>& entries = parsed->entries;
        bool all_in = true;
        for (const CommitEntry& e : entries) all_in = all_in && !look(e.staged);
        if (!parsed->whole) {
            // Cut short while it was written: nothing was swapped yet.
            for (const CommitEntry& e : entries) {
                if (auto removed = remove_if_there(e.staged); !removed) return removed;
            }
        } else if (all_in) {
            if (auto finished = finish_commit(entries); !finished) return finished;
            sync_folders_of(entries);
        } else if (auto undone = undo_commit(entries); !undone) {
            return undone;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Err(SwapFailure{path, errno});
        sync_folder(path.parent_path());
        return ok_unit;
    }
}

bool kept_file_replaced(int folder_fd, std::string_view name) {
    const std::size_t at = name.rfind(kKeptMark);
    if (at == std::string_view::npos || at == 0) return false;
    const std::string target(name.substr(0, at));
    if (!is_sibling_name(name, target, kKeptMark)) return false;
    struct stat st {};
    return ::fstatat(folder_fd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace brisvale
