#include "commands/backup/wtf_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "lib/files/temp_sibling.h"
#include "lib/install_path.h"
#include "lib/game_folder.h"
#include "lib/os_error.h"
#include "lib/zip/zip_reader.h"

namespace brisvale {
namespace {

namespace fs = std::filesystem;

BackupError io_error(std::string text) { return BackupError{BackupErrorKind::Io, std::move(text)}; }

// True for "WTF" and "WTF/…" (letter case counts).
bool is_wtf_name(std::string_view name) { return name == "WTF" || name.starts_with("WTF/"); }

// Copies the entry into a new file beside `target` and renames it over `target` once the whole
// entry was read (the reader checks the CRC at the end).
Status<BackupError> write_entry(zip::EntryReader& entry, const fs::path& target) {
    auto tmp = create_temp_sibling(target);
    if (!tmp) return Err(io_error(os_error_text(tmp.error())));
    const fs::path& tmp_path = tmp.value();
    int fd = ::open(tmp_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        ::unlink(tmp_path.c_str());
        return Err(io_error(os_error_text(err)));
    }
    auto fail = [&](BackupError e) -> Status<BackupError> {
        ::close(fd);
        ::unlink(tmp_path.c_str());
        return Err(std::move(e));
    };

    std::array<char, zip::kBlockSize> buffer;
    for (;;) {
        auto got = entry.read(buffer);
        if (!got) return fail(io_error(got.error().message));
        if (got.value() == 0) break;
        std::size_t done = 0;
        while (done < got.value()) {
            ssize_t n = ::write(fd, buffer.data() + done, got.value() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(io_error(os_error_text(errno)));
            done += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp_path.c_str());
        return Err(io_error(os_error_text(err)));
    }
    if (::rename(tmp_path.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp_path.c_str());
        return Err(io_error(os_error_text(err)));
    }
    return ok_unit;
}

}  // namespace

Result<std::uint32_t, BackupError> restore_wtf(std::string_view install_dir, std::string_view zip_path) {
    auto root = canonical_install_dir(install_dir);
    if (!root) return Err(BackupError{BackupErrorKind::InstallDirInvalid, root.error()});

    auto archive = zip::ZipReader::open(fs::path(std::string(zip_path)));
    if (!archive) {
        const auto& e = archive.error();
        return Err(BackupError{e.os_errno ? BackupErrorKind::Io : BackupErrorKind::Zip, e.message});
    }

    std::uint32_t written = 0;
    for (std::size_t index = 0; index < archive->entry_count(); ++index) {
        auto reader = archive->open_entry(index);
        if (!reader) return Err(BackupError{BackupErrorKind::Zip, reader.error().message});
        auto info = archive->entry(index);
        if (!info) return Err(BackupError{BackupErrorKind::Zip, info.error().message});

        // Unsafe names (a NUL, absolute, climbing above the start) are skipped outright.
        auto resolved = zip::safe_relative_name(info->raw_name);
        if (!resolved) continue;
        std::string name = info->raw_name;
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        // The name as written and the name resolved must both stay in WTF.
        if (!is_wtf_name(name) || !is_wtf_name(resolved.value())) continue;

        auto target = join_under_root(root.value(), name);
        if (!target) return Err(BackupError{BackupErrorKind::UnsafePath, target.error().message()});

        std::error_code ec;
        if (info->is_directory) {
            fs::create_directories(target.value(), ec);
            if (ec) return Err(io_error(os_error_text(ec)));
            continue;
        }
        fs::create_directories(target.value().parent_path(), ec);
        if (ec) return Err(io_error(os_error_text(ec)));
        if (auto done = write_entry(reader.value(), target.value()); !done) return Err(done.error());
        ++written;
    }
    return written;
}

}  // namespace brisvale
