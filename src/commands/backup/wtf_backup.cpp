#include "commands/backup/wtf_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/files/file_id.h"
#include "lib/files/open_regular.h"
#include "lib/files/replace_file.h"
#include "lib/files/unique_fd.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/zip/zip_writer.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFolderMode = 040755;
constexpr std::uint32_t kFileMode = 0100644;
constexpr std::size_t kChunk = 64 * 1024;

BackupError io_error(int err) { return BackupError{BackupErrorKind::Io, os_error_text(err)}; }

// A failure of the archive writer: the file system's under it is an i/o error, the rest are
// `otherwise` (adding an entry is the writer's own business; writing a file's bytes into it is
// i/o, a file too large for the archive included).
BackupError writer_error(const zip::ZipError& e, BackupErrorKind otherwise) {
    return BackupError{e.os_errno ? BackupErrorKind::Io : otherwise, e.message};
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

// Walks WTF depth first, each folder before its contents, entries in listing order. Folders are
// opened from the folder that listed them and files through the one safe open from there, a link
// never followed, so what is packed is what the walk found in WTF, whatever is moved, removed or
// linked into it meanwhile. Each file is packed from the descriptor it was opened by, as the walk
// reaches it: one file open at a time, one folder per level of depth.
class WtfWalk {
public:
    WtfWalk(const fs::path& root, zip::ZipWriter& writer, std::set<FileId> skip, BackupResult& totals,
            const BackupHooks& hooks)
        : root_(root), writer_(writer), skip_(std::move(skip)), totals_(totals), hooks_(hooks), buffer_(kChunk) {}

    // WTF itself: when it is a link, what it leads to is packed, a folder without an entry of its
    // own, a file as WTF. Whatever it leads to is opened once, as a folder or else as a file.
    Status<BackupError> visit_root(const fs::path& wtf) {
        struct stat st {};
        if (::lstat(wtf.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return visit(AT_FDCWD, wtf.c_str(), "WTF");
        if (UniqueFd folder(::open(wtf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) {
            return visit_contents(std::move(folder), "WTF");
        }
        return pack_file(AT_FDCWD, wtf.c_str(), "WTF", Links::Follow);
    }

private:
    // The entry `name` of the folder open on `folder_fd`, archived as `entry` (a path from the
    // install folder).
    Status<BackupError> visit(int folder_fd, const char* name, const std::string& entry) {
        struct stat st {};
        if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ok_unit;  // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            if (auto added = writer_.add_folder(archive_name(entry) + '/', kFolderMode); !added) {
                return Err(writer_error(added.error(), BackupErrorKind::Zip));
            }
            return visit_contents(UniqueFd(::openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                                  entry);
        }
        // Links are left out; of the rest only regular files are packed: reading a pipe or a
        // device would hang or never end.
        if (!S_ISREG(st.st_mode)) return ok_unit;
        return pack_file(folder_fd, name, entry, Links::Refuse);
    }

    // The contents of the folder open on `folder`; the folder itself gets no entry here. One that
    // cannot be opened or listed (no access, gone, replaced by a link or a file) is packed
    // without its contents.
    Status<BackupError> visit_contents(UniqueFd folder, const std::string& entry) {
        if (!folder) return ok_unit;
        Folder listing(::fdopendir(folder.get()));
        if (!listing) return ok_unit;
        folder.release();  // the listing owns it now
        std::vector<std::string> names;
        while (const dirent* d = ::readdir(listing.get())) {
            const std::string_view n = d->d_name;
            if (n != "." && n != "..") names.emplace_back(n);
        }
        for (const auto& name : names) {
            if (auto done = visit(::dirfd(listing.get()), name.c_str(), entry + '/' + name); !done) return done;
        }
        return ok_unit;
    }

    // Opens the file once, the one safe way, and packs its bytes from that descriptor in chunks.
    // One that is no regular file by now (gone, a link, a pipe, a folder) is left out, as the walk
    // leaves out what it finds so.
    Status<BackupError> pack_file(int folder_fd, const char* name, const std::string& entry, Links links) {
        if (hooks_.before_open) hooks_.before_open(root_ / entry);
        auto opened = open_regular_at(folder_fd, name, O_RDONLY, links);
        if (!opened) {
            const FileError& e = opened.error();
            if (e.missing() || e.kind || e.errnum == EISDIR) return ok_unit;
            return Err(BackupError{BackupErrorKind::Io, e.reason()});
        }
        const UniqueFd& fd = opened.value();
        // The archive being written (or the one it replaces) when the player chose a place in WTF.
        if (auto id = file_id(fd.get()); id && skip_.contains(*id)) return ok_unit;

        if (auto added = writer_.begin_file(archive_name(entry), kFileMode); !added) {
            return Err(writer_error(added.error(), BackupErrorKind::Zip));
        }
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Err(io_error(errno));
            if (got == 0) break;
            if (auto w = writer_.write(buffer_.data(), static_cast<std::size_t>(got)); !w) {
                return Err(writer_error(w.error(), BackupErrorKind::Io));
            }
            totals_.bytes_zipped += static_cast<std::uint64_t>(got);
        }
        if (auto ended = writer_.end_file(); !ended) return Err(writer_error(ended.error(), BackupErrorKind::Io));
        totals_.files_zipped += 1;
        return ok_unit;
    }

    // The name in the archive: text (what cannot be represented becomes U+FFFD), '/' between parts.
    static std::string archive_name(const std::string& entry) {
        std::string name = lossy_utf8(entry);
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        return name;
    }

    fs::path root_;
    zip::ZipWriter& writer_;
    std::set<FileId> skip_;
    BackupResult& totals_;
    const BackupHooks& hooks_;
    std::vector<char> buffer_;
};

}  // namespace

Json BackupResult::to_json() const {
    Json out = Json::object();
    out["zipPath"] = zip_path;
    out["filesZipped"] = files_zipped;
    out["bytesZipped"] = bytes_zipped;
    return out;
}

Result<BackupResult, BackupError> write_wtf_zip(std::string_view install_dir, std::string_view out_path,
                                                const BackupHooks& hooks) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(BackupError{BackupErrorKind::InstallDirInvalid, root.error()});
    auto wtf = join_under_root(root.value(), "WTF");
    if (!wtf) return Err(BackupError{BackupErrorKind::UnsafePath, wtf.error().message()});
    struct stat wtf_st {};
    if (::stat(wtf.value().c_str(), &wtf_st) != 0) return Err(BackupError{BackupErrorKind::NoWtf, {}});

    const fs::path out{std::string(out_path)};
    if (out.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (ec) return Err(BackupError{BackupErrorKind::Io, os_error_text(ec)});
    }
    // An archive name the player made a link (into a synced folder) stays a link: the file it
    // leads to is the one replaced. An older archive stays whole until the new one is complete.
    auto begun = FileReplacement::begin(out);
    if (!begun) return Err(io_error(begun.error()));
    FileReplacement& archive = begun.value();

    // Neither the archive being replaced nor the one being written is packed when the player
    // chose a place inside WTF.
    std::set<FileId> skip;
    if (auto id = file_id(archive.target())) skip.insert(*id);
    if (auto id = file_id(archive.fd())) skip.insert(*id);

    BackupResult totals{std::string(out_path), 0, 0};
    {
        zip::ZipWriter writer(archive.fd());
        WtfWalk walk(root.value(), writer, std::move(skip), totals, hooks);
        if (auto walked = walk.visit_root(wtf.value()); !walked) return Err(walked.error());
        if (auto finished = writer.finish(); !finished) {
            return Err(writer_error(finished.error(), BackupErrorKind::Zip));
        }
    }
    if (auto committed = archive.commit(); !committed) return Err(io_error(committed.error().errnum));
    return totals;
}

}  // namespace brisvale::backup
