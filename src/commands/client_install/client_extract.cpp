#include "commands/client_install/client_extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <limits>
#include <system_error>
#include <vector>

#include "commands/client_install/client_download.h"
#include "commands/client_install/client_install_cancel.h"
#include "commands/client_install/client_progress.h"
#include "lib/install_path.h"
#include "lib/os_error.h"
#include "lib/zip/zip_reader.h"

namespace brisvale::client_install {
namespace {

using Kind = ClientInstallError::Kind;

bool cancelled() { return client_install_cancel_flag().load(); }

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The install's own bookkeeping files: an archive entry of the same name would corrupt the running
// extraction or make an unfinished one look finished.
bool is_control_file(std::string_view relative) {
    const std::string lower = lower_ascii(relative);
    return lower == lower_ascii(kPartialFileName) || lower == lower_ascii(kExtractMarkerName);
}

Status<ClientInstallError> write_marker(const std::string& install_dir) {
    const std::filesystem::path marker = std::filesystem::path(install_dir) / kExtractMarkerName;
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Err(install_error(Kind::FilesystemError, "create " + marker.string() + ": " + os_error_text(errno)));
    const std::string_view text = kExtractMarkerText;
    ssize_t n = ::write(fd, text.data(), text.size());
    int write_errno = errno;
    int close_rc = ::close(fd);
    if (n != static_cast<ssize_t>(text.size()) || close_rc != 0) {
        int e = n < 0 ? write_errno : (close_rc != 0 ? errno : EIO);
        return Err(install_error(Kind::FilesystemError, "write " + marker.string() + ": " + os_error_text(e)));
    }
    return ok_unit;
}

Status<ClientInstallError> write_block(int fd, const char* data, std::size_t size, const std::filesystem::path& target) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Err(install_error(Kind::FilesystemError, "write " + target.string() + ": " + os_error_text(errno)));
        }
        if (n == 0) {
            return Err(install_error(Kind::FilesystemError, "write " + target.string() + ": failed to write whole buffer"));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return ok_unit;
}

}  // namespace

Status<ClientInstallError> extract_client_zip(AppHandle& app, const std::filesystem::path& archive,
                                              const std::string& install_dir) {
    auto opened = zip::ZipReader::open(archive);
    if (!opened) {
        const auto& e = opened.error();
        if (e.os_errno) return Err(install_error(Kind::FilesystemError, "open zip: " + e.message));
        return Err(install_error(Kind::ZipMalformed, e.message));
    }
    const zip::ZipReader& reader = opened.value();
    const std::size_t count = reader.entry_count();

    std::uint64_t bytes_total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto info = reader.entry(i);
        if (!info) continue;
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - bytes_total;
        bytes_total += std::min(room, info->size);
    }

    std::uint64_t written = 0;
    ProgressPacer pacer(0);
    std::vector<char> buffer(zip::kBlockSize);
    for (std::size_t i = 0; i < count; ++i) {
        if (cancelled()) return Err(install_error(Kind::CancelledByUser));
        auto info = reader.entry(i);
        if (!info) return Err(install_error(Kind::ZipMalformed, info.error().message));
        auto entry = reader.open_entry(i);
        if (!entry) return Err(install_error(Kind::ZipMalformed, entry.error().message));

        auto safe = zip::safe_relative_name(info->raw_name);
        if (!safe || is_control_file(*safe)) {
            return Err(install_error(Kind::UnsafeInstallPath, "zip entry has unsafe path: " + info->raw_name));
        }
        const std::string& relative = *safe;
        auto target = join_under_root(install_dir, relative);
        if (!target) return Err(install_error(Kind::UnsafeInstallPath, target.error().message()));

        std::error_code ec;
        if (info->is_directory) {
            std::filesystem::create_directories(*target, ec);
            if (ec) {
                return Err(install_error(Kind::FilesystemError, "mkdir " + target->string() + ": " + os_error_text(ec)));
            }
            continue;
        }
        const auto parent = target->parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent, ec);
            if (ec) {
                return Err(install_error(Kind::FilesystemError, "mkdir " + parent.string() + ": " + os_error_text(ec)));
            }
        }
        int fd = ::open(target->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return Err(install_error(Kind::FilesystemError, "create " + target->string() + ": " + os_error_text(errno)));
        }
        for (;;) {
            if (cancelled()) {
                ::close(fd);
                return Err(install_error(Kind::CancelledByUser));
            }
            auto n = entry->read(buffer);
            if (!n) {
                ::close(fd);
                return Err(install_error(Kind::ZipMalformed, n.error().message));
            }
            if (*n == 0) break;
            if (auto w = write_block(fd, buffer.data(), *n, *target); !w) {
                ::close(fd);
                return Err(w.error());
            }
            written += *n;
            if (auto speed = pacer.due(written)) {
                emit_client_progress(app, ClientProgress{"extracting", relative, written, bytes_total, *speed});
            }
        }
        if (::close(fd) != 0) {
            return Err(install_error(Kind::FilesystemError, "write " + target->string() + ": " + os_error_text(errno)));
        }
    }
    return ok_unit;
}

Status<ClientInstallError> extract_stage(AppHandle& app, const std::string& install_dir,
                                         const std::filesystem::path& archive) {
    // Without the marker a cut-short extraction would later count as an installed client.
    if (auto marked = write_marker(install_dir); !marked) return marked;

    Status<ClientInstallError> result = ok_unit;
    try {
        result = extract_client_zip(app, archive, install_dir);
    } catch (const std::exception& e) {
        // An unexpected failure inside the job (a failed allocation, a library fault).
        result = Err(install_error(Kind::FilesystemError, std::string("extract task panicked: ") + e.what()));
    }
    if (!result) {
        if (result.error().kind == Kind::ZipMalformed) {
            // Resuming a broken archive would only fetch the bytes after its end again.
            std::error_code ignored;
            std::filesystem::remove(archive, ignored);
        }
        return result;
    }
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(install_dir) / kExtractMarkerName, ignored);
    std::filesystem::remove(archive, ignored);
    emit_client_progress(app, ClientProgress{"done", "", 0, 0, 0});
    return ok_unit;
}

}  // namespace brisvale::client_install
