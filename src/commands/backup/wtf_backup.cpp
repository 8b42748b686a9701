#include "commands/backup/wtf_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/files/file_id.h"
#include "lib/files/open_regular.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/unique_fd.h"
#include "lib/files/write_all.h"
#include "lib/game_folder.h"
#include "lib/install_path.h"
#include "lib/os_error.h"

namespace brisvale::backup {
namespace {

namespace fs = std::filesystem;

constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTimeMidnight = 0;
constexpr zip_uint32_t kFolderMode = 040755;
constexpr zip_uint32_t kFileMode = 0100644;

BackupError io_error(int err) { return BackupError{BackupErrorKind::Io, os_error_text(err)}; }

BackupError opened_error(const FileError& e) { return BackupError{BackupErrorKind::Io, e.reason()}; }

BackupError zip_error_of(zip_error_t* error) {
    // Failures of the file system under the writer (a source file that cannot be opened or
    // read, a full disk) are i/o errors; the rest are the writer's own.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
        return io_error(zip_error_code_system(error));
    }
    return BackupError{BackupErrorKind::Zip, zip_error_strerror(error)};
}

BackupError archive_error(zip_t* archive) { return zip_error_of(zip_get_error(archive)); }

// The archive being written; discarded unless closed.
class ArchiveWriter {
public:
    explicit ArchiveWriter(zip_t* archive) : archive_(archive) {}
    ~ArchiveWriter() {
        if (archive_) zip_discard(archive_);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    std::size_t entries() const { return entries_; }

    Status<BackupError> add_folder(const std::string& name) {
        zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_GUESS);
        if (index < 0) return Err(archive_error(archive_));
        return finish_entry(static_cast<zip_uint64_t>(index), kFolderMode);
    }

    Status<BackupError> add_file(const std::string& name, const fs::path& source) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* data = zip_source_file_create(source.c_str(), 0, -1, &error);
        if (!data) {
            auto e = zip_error_of(&error);
            zip_error_fini(&error);
            return Err(std::move(e));
        }
        zip_error_fini(&error);
        zip_int64_t index = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(data);
            return Err(archive_error(archive_));
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 6) != 0) return Err(archive_error(archive_));
        return finish_entry(i, kFileMode);
    }

    // Writes the entries and the central directory.
    Status<BackupError> close() {
        if (zip_close(archive_) != 0) return Err(archive_error(archive_));
        archive_ = nullptr;
        return ok_unit;
    }

private:
    Status<BackupError> finish_entry(zip_uint64_t index, zip_uint32_t mode) {
        if (zip_file_set_dostime(archive_, index, kDosTimeMidnight, kDosDate1980, 0) != 0 ||
            zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) {
            return Err(archive_error(archive_));
        }
        ++entries_;
        return ok_unit;
    }

    zip_t* archive_;
    std::size_t entries_ = 0;
};

// Walks WTF depth first, each folder before its contents, entries in listing order.
class WtfWalk {
public:
    WtfWalk(const fs::path& root, ArchiveWriter& writer, std::set<FileId> skip, BackupResult& totals)
        : root_(root), writer_(writer), skip_(std::move(skip)), totals_(totals) {}

    Status<BackupError> visit(const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return ok_unit;  // vanished meanwhile: skipped
        if (S_ISLNK(st.st_mode)) return ok_unit;
        if (S_ISDIR(st.st_mode)) {
            if (auto added = writer_.add_folder(folder_name(path)); !added) return added;
            return visit_contents(path);
        }
        // Only regular files are packed: reading a pipe or a device would hang or never end.
        if (!S_ISREG(st.st_mode) || skip_.contains(file_id_of(st))) return ok_unit;
        return pack_file(path, st);
    }

    // WTF itself: when it is a link, what it points to is packed, a folder without an entry of
    // its own.
    Status<BackupError> visit_root(const fs::path& wtf) {
        struct stat lst {};
        struct stat st {};
        if (::lstat(wtf.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return visit(wtf);
        if (::stat(wtf.c_str(), &st) != 0) return ok_unit;
        if (S_ISDIR(st.st_mode)) return visit_contents(wtf);
        if (!S_ISREG(st.st_mode) || skip_.contains(file_id_of(st))) return ok_unit;
        return pack_file(wtf, st);
    }

    // The contents of `folder`; the folder itself gets no entry (WTF when it is a link).
    Status<BackupError> visit_contents(const fs::path& folder) {
        std::vector<fs::path> listed;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) listed.push_back(it->path());
        for (const auto& child : listed) {
            if (auto done = visit(child); !done) return done;
        }
        return ok_unit;
    }

private:
    std::string entry_name(const fs::path& path) const {
        std::string name = lossy_utf8(path.lexically_relative(root_).native());
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        return name;
    }

    std::string folder_name(const fs::path& path) const {
        std::string name = entry_name(path);
        if (!name.ends_with('/')) name += '/';
        return name;
    }

    Status<BackupError> pack_file(const fs::path& path, const struct stat& st) {
        // Opened here so that an unreadable file is reported as such, before the writer reads it;
        // one that became a link or a named pipe since the walk looked is refused, not waited on.
        auto opened = open_regular(path, O_RDONLY, Links::Refuse);
        if (!opened) return Err(opened_error(opened.error()));
        opened.value().close();
        if (auto added = writer_.add_file(entry_name(path), path); !added) return added;
        totals_.files_zipped += 1;
        totals_.bytes_zipped += static_cast<std::uint64_t>(st.st_size);
        return ok_unit;
    }

    fs::path root_;
    ArchiveWriter& writer_;
    std::set<FileId> skip_;
    BackupResult& totals_;
};

// An archive with no entries: only the end-of-central-directory record. The writer deletes an
// archive it closes empty, so this one is written by hand.
Status<BackupError> write_empty_archive(const fs::path& path) {
    static const unsigned char kEnd[22] = {0x50, 0x4B, 0x05, 0x06};
    auto opened = open_regular(path, O_WRONLY | O_CREAT | O_TRUNC, Links::Refuse);
    if (!opened) return Err(opened_error(opened.error()));
    if (auto w = write_all(opened.value().get(), kEnd, sizeof kEnd); !w) return Err(io_error(w.error().errnum));
    return ok_unit;
}

}  // namespace

Json BackupResult::to_json() const {
    Json out = Json::object();
    out["zipPath"] = zip_path;
    out["filesZipped"] = files_zipped;
    out["bytesZipped"] = bytes_zipped;
    return out;
}

Result<BackupResult, BackupError> write_wtf_zip(std::string_view install_dir, std::string_view out_path) {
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
    auto tmp = create_temp_sibling(out);
    if (!tmp) return Err(io_error(tmp.error()));
    const fs::path& tmp_path = tmp.value();
    struct RemoveOnFailure {
        const fs::path& path;
        bool keep = false;
        ~RemoveOnFailure() {
            if (!keep) ::unlink(path.c_str());
        }
    } cleanup{tmp_path};

    int code = 0;
    zip_t* archive = zip_open(tmp_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        auto e = zip_error_of(&error);
        zip_error_fini(&error);
        return Err(std::move(e));
    }
    ArchiveWriter writer(archive);

    // Neither the archive being replaced nor the one being written is packed when the player
    // chose a place inside WTF.
    std::set<FileId> skip;
    if (auto id = file_id(out)) skip.insert(*id);
    if (auto id = file_id(tmp_path)) skip.insert(*id);

    BackupResult totals{std::string(out_path), 0, 0};
    WtfWalk walk(root.value(), writer, std::move(skip), totals);
    auto walked = walk.visit_root(wtf.value());
    if (!walked) return Err(walked.error());

    if (writer.entries() == 0) {
        if (auto written = write_empty_archive(tmp_path); !written) return Err(written.error());
    } else if (auto closed = writer.close(); !closed) {
        return Err(closed.error());
    }
    if (::rename(tmp_path.c_str(), out.c_str()) != 0) return Err(io_error(errno));
    cleanup.keep = true;
    return totals;
}

}  // namespace brisvale::backup
