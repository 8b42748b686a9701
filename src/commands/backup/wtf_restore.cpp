#include "commands/backup/wtf_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "commands/backup/folder_walk.h"
#include "lib/files/staged_files.h"
#include "lib/files/unique_fd.h"
#include "lib/files/working_leftovers.h"
#include "lib/files/working_names.h"
#include "lib/files/write_all.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/wtf_guard.h"
#include "lib/zip/zip_reader.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

BackupError io_error(std::string text) { return BackupError{BackupErrorKind::Io, std::move(text)}; }

// A failure to write the file restored to `target`, naming it as the other writers do.
BackupError write_error(const fs::path& target, int err) {
    return path_error(BackupErrorKind::Io, target, os_error_text(err));
}

// True for "WTF" and "WTF/…" (letter case counts).
bool is_wtf_name(std::string_view name) { return name == "WTF" || name.starts_with("WTF/"); }

// Copies the data of the entry `name` into the staged file open on `fd` for `target`, flushes it
// to the disk and closes it; the reader checks the entry's CRC once it has given the last byte.
Status<BackupError> write_entry(zip::EntryReader& entry, std::string_view name, UniqueFd fd, const fs::path& target) {
    std::array<char, zip::kBlockSize> buffer;
    for (;;) {
        auto got = entry.read(buffer);
        if (!got) return Err(error_about(BackupErrorKind::Io, name, got.error().message));
        if (got.value() == 0) break;
        if (auto w = write_all(fd.get(), buffer.data(), got.value()); !w) {
            return Err(write_error(target, w.error().errnum));
        }
    }
    if (::fsync(fd.get()) != 0) return Err(write_error(target, errno));
    if (const int e = fd.close(); e != 0) return Err(write_error(target, e));
    return ok_unit;
}

// The folders a restore created, so that a restore that fails can take them away again.
class CreatedFolders {
public:
    ~CreatedFolders() {
        if (keep_) return;
        // Deepest first; a folder that is not empty (someone else wrote into it) stays.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) ::rmdir(it->c_str());
    }
    // Creates `folder` with its missing parents. The missing ones are found on the path's text,
    // one part taken off its end at a time: a path thousands of levels deep, parsed into its
    // parts at each level, would take seconds.
    Status<BackupError> create(const fs::path& folder) {
        std::vector<std::string> missing;
        std::string p = folder.native();
        for (struct stat st{}; !p.empty() && ::lstat(p.c_str(), &st) != 0;) {
            missing.push_back(p);
            const std::size_t slash = p.find_last_of('/');
            if (slash == std::string::npos || slash == 0) break;
            p.resize(slash);
        }
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return Err(path_error(BackupErrorKind::Io, folder, os_error_text(ec)));
        created_.insert(created_.end(), missing.rbegin(), missing.rend());
        return ok_unit;
    }
    void keep() { keep_ = true; }

private:
    std::vector<std::string> created_;
    bool keep_ = false;
};

// Removes the launcher's working files in WTF that their writers lock and nobody holds any more:
// what a restore (or a replacement) killed while it wrote left there, once its commit was put
// right (remove_working_leftover_at). Best effort: what cannot be walked keeps its leftovers, and
// the restore goes on.
class LeftoverSweep : public WalkVisitor {
public:
    Status<BackupError> folder(const std::string&) override { return ok_unit; }
    Status<BackupError> other(int folder_fd, const std::string& name, const std::string&,
                              const struct stat& st) override {
        if (S_ISREG(st.st_mode)) remove_working_leftover_at(folder_fd, name);
        return ok_unit;
    }
    bool leaves_out_what_is_closed() const override { return true; }
};

void remove_leftovers_in(const fs::path& root, const fs::path& wtf) {
    // A WTF the player made a link is followed, as the backup follows it.
    UniqueFd top(::open(wtf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top) return;
    LeftoverSweep sweep;
    (void)walk_folder(std::move(top), "WTF", root, sweep);
}

}  // namespace

Result<std::uint32_t, BackupError> restore_wtf(std::string_view install_dir, std::string_view zip_path,
                                               const CommitSeams& seams) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(BackupError{BackupErrorKind::InstallDirInvalid, root.error()});
    // WTF is ours alone until the restore ends; what a killed restore left is put right first.
    auto held = WtfGuard::hold(root.value(), WtfUse::Change);
    if (!held) return Err(io_error(held.error().text()));

    // The player's own choice of archive: a link there is followed, a named pipe not waited on.
    auto archive = zip::ZipReader::open(fs::path(std::string(zip_path)), Links::Follow);
    if (!archive) {
        const auto& e = archive.error();
        const BackupErrorKind kind = e.os_errno ? BackupErrorKind::Io : BackupErrorKind::Zip;
        // No errno: a special file or a link at the name, which the reader's text names itself.
        if (e.os_errno == 0) return Err(BackupError{kind, e.message});
        return Err(error_about(kind, zip_path, e.message));
    }

    if (auto wtf = join_under_root(root.value(), "WTF")) remove_leftovers_in(root.value(), wtf.value());

    // Every entry is read and checked into a file beside its target first; only when all of them
    // are whole do they replace their targets, together. Any failure leaves every old file as it
    // was and takes away the staged files and the folders made for them.
    CreatedFolders folders;  // declared first: taken away after the staged files inside them
    const fs::path record = wtf_commit_record(root.value());
    StagedFiles staged(record, seams);
    std::uint32_t written = 0;
    for (std::size_t index = 0; index < archive->entry_count(); ++index) {
        auto info = archive->entry(index);
        if (!info) return Err(error_about(BackupErrorKind::Zip, zip_path, info.error().message));
        auto reader = archive->open_entry(index);
        if (!reader) return Err(error_about(BackupErrorKind::Zip, info->raw_name, reader.error().message));

        // Unsafe names (a NUL, absolute, climbing above the start) are skipped outright.
        auto resolved = zip::safe_relative_name(info->raw_name);
        if (!resolved) continue;
        std::string name = info->raw_name;
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        // The name as written and the name resolved must both stay in WTF.
        if (!is_wtf_name(name) || !is_wtf_name(resolved.value())) continue;
        // A working file of the launcher that an older backup packed is nobody's settings.
        if (!info->is_directory && is_working_name(fs::path(resolved.value()).filename().native())) continue;

        auto target = join_under_root(root.value(), name);
        if (!target) return Err(error_about(BackupErrorKind::UnsafePath, name, target.error().message()));

        if (info->is_directory) {
            if (auto made = folders.create(target.value()); !made) return Err(made.error());
            continue;
        }
        if (auto made = folders.create(target.value().parent_path()); !made) return Err(made.error());
        auto file = staged.stage(target.value());
        if (!file) return Err(write_error(target.value(), file.error()));
        if (auto done = write_entry(reader.value(), info->raw_name, std::move(file.value().fd), target.value());
            !done) {
            return Err(done.error());
        }
        ++written;
    }
    if (auto committed = staged.commit(); !committed) {
        const SwapFailure& why = committed.error();
        // The file that could not be put in place (or the record that could not be written).
        if (!why.path.empty()) return Err(write_error(why.path, why.errnum));
        return Err(io_error(os_error_text(why.errnum)));
    }
    folders.keep();
    return written;
}

}  // namespace brisvale::backup
