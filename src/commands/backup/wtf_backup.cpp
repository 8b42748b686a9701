#include "commands/backup/wtf_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/backup/folder_walk.h"
#include "lib/files/file_id.h"
#include "lib/files/open_regular.h"
#include "lib/files/replace_file.h"
#include "lib/files/unique_fd.h"
#include "lib/files/working_leftovers.h"
#include "lib/files/working_names.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/text/echo_cut.h"
#include "lib/wtf_guard.h"
#include "lib/zip/zip_writer.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFolderMode = 040755;
constexpr std::uint32_t kFileMode = 0100644;
constexpr std::size_t kChunk = 64 * 1024;

// WTF itself, which was there when the backup began, could not be taken: gone meanwhile, or
// closed to the launcher's user, or another failure, named. Never left out: the archive would
// replace an earlier one with nothing.
BackupError root_failure(int err, const fs::path& wtf) {
    if (err == ENOENT) return BackupError{BackupErrorKind::NoWtf, {}};
    return path_error(BackupErrorKind::Io, wtf, os_error_text(err));
}

// The first pass over WTF: the size of each file the backup would pack is looked at as the walk
// lists it, before any file is opened, so that one too large for the archive is refused at once,
// whatever the walk meets first, and a folder that cannot be opened or listed fails the backup
// before a byte is read. The packing pass then goes over what this one met (walk_again), so WTF
// is listed and looked at once, as by a backup without this pass.
class SizeCheck : public WalkVisitor {
public:
    SizeCheck(const fs::path& root, const std::set<FileId>& skip) : root_(root), skip_(skip) {}

    Status<BackupError> folder(const std::string&) override { return ok_unit; }

    Status<BackupError> other(int, const std::string& name, const std::string& path, const struct stat& st) override {
        if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) <= zip::kLargestFileEntry) return ok_unit;
        // Neither the launcher's working files nor the archive itself are packed.
        if (is_working_name(name) || skip_.contains(file_id_of(st))) return ok_unit;
        return Err(path_error(BackupErrorKind::Io, root_ / path, zip::kLargeFileText));
    }

private:
    const fs::path& root_;
    const std::set<FileId>& skip_;
};

// Packs WTF, as the walk meets it: each folder before its contents, entries in listing order.
// Folders are opened from the folder that listed them and files through the one safe open from
// there, a link never followed, so what is packed is what the walk found in WTF, whatever is
// moved, removed or linked into it meanwhile. Each file is packed from the descriptor it was
// opened by, as the walk reaches it: one file open at a time. The launcher's own working files are
// never packed; those their writers lock and nobody holds any more are removed.
class WtfPacker : public WalkVisitor {
public:
    WtfPacker(const fs::path& root, const fs::path& archive, zip::ZipWriter& writer, std::set<FileId> skip,
              BackupResult& totals, const BackupHooks& hooks)
        : root_(root),
          archive_(archive),
          writer_(writer),
          skip_(std::move(skip)),
          totals_(totals),
          hooks_(hooks),
          buffer_(kChunk) {}

    // WTF itself: when it is a link, what it leads to is packed, a folder without an entry of its
    // own, a file as WTF. Whatever it leads to is opened once, as a folder or else as a file. A
    // folder's sizes are all looked at before the first of its files is opened.
    Status<BackupError> pack_root(const fs::path& wtf) {
        struct stat st {};
        if (::lstat(wtf.c_str(), &st) != 0) return Err(root_failure(errno, wtf));
        const bool linked = S_ISLNK(st.st_mode);
        if (!linked && !S_ISDIR(st.st_mode))
            return pack_file(AT_FDCWD, wtf.c_str(), "WTF", Links::Refuse, Absent::Fails);
        UniqueFd top(::open(wtf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (linked ? 0 : O_NOFOLLOW)));
        if (!top) {
            if (linked && errno == ENOTDIR) {
                return pack_file(AT_FDCWD, wtf.c_str(), "WTF", Links::Follow, Absent::Fails);
            }
            return Err(root_failure(errno, wtf));
        }
        // The first pass lists and looks at everything and keeps what it met; the second opens
        // and packs that, from the same folder, held open for it meanwhile.
        UniqueFd again(::openat(top.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!again) return Err(root_failure(errno, wtf));
        SizeCheck sizes(root_, skip_);
        std::vector<MetEntry> met;
        if (auto checked = walk_folder(std::move(top), "WTF", root_, sizes, &met); !checked) return checked;
        if (!linked) {
            if (auto added = folder("WTF"); !added) return added;
        }
        return walk_again(std::move(again), "WTF", root_, met, *this);
    }

    Status<BackupError> folder(const std::string& path) override {
        if (auto added = writer_.add_folder(archive_name(path) + '/', kFolderMode); !added) {
            return Err(writer_error(added.error(), BackupErrorKind::Zip, root_ / path));
        }
        return ok_unit;
    }

    Status<BackupError> other(int folder_fd, const std::string& name, const std::string& path,
                              const struct stat& st) override {
        if (is_working_name(name)) {
            if (S_ISREG(st.st_mode)) remove_working_leftover_at(folder_fd, name);
            return ok_unit;
        }
        // Links are left out; of the rest only regular files are packed: reading a pipe or a
        // device would hang or never end.
        if (!S_ISREG(st.st_mode)) return ok_unit;
        return pack_file(folder_fd, name.c_str(), path, Links::Refuse, Absent::LeftOut);
    }

private:
    // What a file that is no regular file by the time it is opened means: left out, as the walk
    // leaves out what it listed and finds gone; for WTF itself, a failure (gone: no WTF).
    enum class Absent { LeftOut, Fails };

    // A failure of the archive writer: one of the file system under the archive is an i/o error
    // naming the archive; the writer's own (a name too long for an entry, a file grown too large
    // for one) is `kind`, naming the path of the entry being added.
    BackupError writer_error(const zip::ZipError& e, BackupErrorKind kind, const fs::path& entry) const {
        if (e.os_errno) return path_error(BackupErrorKind::Io, archive_, e.message);
        return path_error(kind, entry, e.message);
    }

    // Opens the file once, the one safe way, and packs its bytes from that descriptor in chunks.
    // One that is no regular file by now (gone, a link, a pipe, a folder) is left out, as the walk
    // leaves out what it finds so. One too large for the archive is refused before a byte is read.
    Status<BackupError> pack_file(int folder_fd, const char* name, const std::string& entry, Links links,
                                  Absent absent) {
        const fs::path shown = root_ / entry;
        if (hooks_.before_open) hooks_.before_open(shown);
        auto opened = open_regular_at(folder_fd, name, O_RDONLY, links);
        if (!opened) {
            const FileError& e = opened.error();
            const bool no_file = e.missing() || e.kind || e.errnum == EISDIR;
            if (no_file && absent == Absent::LeftOut) return ok_unit;
            if (e.missing()) return Err(BackupError{BackupErrorKind::NoWtf, {}});
            // A special file or a link is named by its own text.
            if (e.kind) return Err(BackupError{BackupErrorKind::Io, e.message_naming(cut_for_echo(path_text(shown)))});
            return Err(path_error(BackupErrorKind::Io, shown, e.reason()));
        }
        const UniqueFd& fd = opened.value();
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return Err(path_error(BackupErrorKind::Io, shown, os_error_text(errno)));
        // The archive being written (or the one it replaces) when the player chose a place in WTF.
        if (skip_.contains(file_id_of(st))) return ok_unit;
        // Grown past the limit since the sizes were looked at.
        if (static_cast<std::uint64_t>(st.st_size) > zip::kLargestFileEntry) {
            return Err(path_error(BackupErrorKind::Io, shown, zip::kLargeFileText));
        }

        if (auto added = writer_.begin_file(archive_name(entry), kFileMode); !added) {
            return Err(writer_error(added.error(), BackupErrorKind::Zip, shown));
        }
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Err(path_error(BackupErrorKind::Io, shown, os_error_text(errno)));
            if (got == 0) break;
            // Grown past the limit while it was read: an i/o error too.
            if (auto w = writer_.write(buffer_.data(), static_cast<std::size_t>(got)); !w) {
                return Err(writer_error(w.error(), BackupErrorKind::Io, shown));
            }
            totals_.bytes_zipped += static_cast<std::uint64_t>(got);
        }
        if (auto ended = writer_.end_file(); !ended) {
            return Err(writer_error(ended.error(), BackupErrorKind::Io, shown));
        }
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
    fs::path archive_;  // as the player named it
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
    // No restore swaps files in WTF while it is packed; one killed in its commit is put right
    // first, so what is packed is WTF wholly as it was before that restore, or wholly after it.
    auto held = WtfGuard::hold(root.value(), WtfUse::Read);
    if (!held) return Err(BackupError{BackupErrorKind::Io, held.error().text()});
    struct stat wtf_st {};
    if (::stat(wtf.value().c_str(), &wtf_st) != 0) return Err(BackupError{BackupErrorKind::NoWtf, {}});

    const fs::path out{std::string(out_path)};
    if (out.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (ec) return Err(path_error(BackupErrorKind::Io, out.parent_path(), os_error_text(ec)));
    }
    // A folder there (or a link to one) could never be replaced by the archive: refused before
    // anything is packed.
    const auto destination_failure = [&](int err) { return path_error(BackupErrorKind::Io, out, os_error_text(err)); };
    if (struct stat st{}; ::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Err(destination_failure(EISDIR));
    }
    // An archive name the player made a link (into a synced folder) stays a link: the file it
    // leads to is the one replaced. An older archive stays whole until the new one is complete.
    auto begun = FileReplacement::begin(out);
    if (!begun) return Err(destination_failure(begun.error()));
    FileReplacement& archive = begun.value();
    // The archives in progress that backups killed in this folder left, whatever names they wrote.
    remove_unheld_replacements(archive.target().parent_path());

    // Neither the archive being replaced nor the one being written is packed when the player
    // chose a place inside WTF.
    std::set<FileId> skip;
    if (auto id = file_id(archive.target())) skip.insert(*id);
    if (auto id = file_id(archive.fd())) skip.insert(*id);

    BackupResult totals{std::string(out_path), 0, 0};
    {
        zip::ZipWriter writer(archive.fd());
        WtfPacker packer(root.value(), out, writer, std::move(skip), totals, hooks);
        if (auto packed = packer.pack_root(wtf.value()); !packed) return Err(packed.error());
        if (auto finished = writer.finish(); !finished) {
            return Err(path_error(finished.error().os_errno ? BackupErrorKind::Io : BackupErrorKind::Zip, out,
                                  finished.error().message));
        }
    }
    if (auto committed = archive.commit(); !committed) return Err(destination_failure(committed.error().errnum));
    return totals;
}

}  // namespace brisvale::backup
