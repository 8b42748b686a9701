#include "lib/log/rolling_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "lib/files/open_regular.h"
#include "lib/files/write_all.h"
#include "lib/os_error.h"
#include "lib/text/utf8.h"

namespace brisvale::log {

namespace {

using std::chrono::system_clock;

system_clock::time_point start_of_next_day(system_clock::time_point t) {
    auto day = std::chrono::floor<std::chrono::days>(t);
    return day + std::chrono::days(1);
}

// Creation time from statx. Some file systems keep no birth time; there the modification time
// stands in, which for log files that are only ever appended to orders them the same way.
std::optional<struct statx_timestamp> creation_time(const std::filesystem::path& p) {
    struct statx sx {};
    if (statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0) return std::nullopt;
    if (sx.stx_mask & STATX_BTIME) return sx.stx_btime;
    if (sx.stx_mask & STATX_MTIME) return sx.stx_mtime;
    return std::nullopt;
}

// Today's file, appended to. Whatever stands at its name is never waited on: a named pipe there
// would hold the open, and with it the launcher's start, for good. It is refused, naming it.
Result<UniqueFd, FileError> open_log_file(const std::filesystem::path& path) {
    return open_regular(path, O_WRONLY | O_APPEND | O_CREAT, Links::Follow, 0644);
}

Result<int, std::string> open_append(const std::filesystem::path& folder, const std::filesystem::path& path) {
    auto opened = open_log_file(path);
    if (opened) return opened.value().release();
    // The folder may have gone (or never been made): try once more to create it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Err(fmt::format("failed to create log directory: {}", os_error_text(ec)));
    opened = open_log_file(path);
    if (!opened) return Err(fmt::format("failed to create initial log file: {}", opened.error().reason()));
    return opened.value().release();
}

}  // namespace

std::string log_file_name(system_clock::time_point t) {
    std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
    return fmt::format("launcher.{:04}-{:02}-{:02}.log", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

void prune_log_files(const std::filesystem::path& folder, std::size_t max_files) {
    struct Candidate {
        std::filesystem::path path;
        std::string name;
        struct statx_timestamp created;
    };
    std::vector<Candidate> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        std::fprintf(stderr, "Error reading the log directory/files: %s\n", os_error_text(ec).c_str());
        return;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        // symlink_status: a link is never followed, so neither it nor its target is deleted.
        auto st = it->symlink_status(sec);
        if (sec || !std::filesystem::is_regular_file(st)) continue;
        std::string name = it->path().filename().string();
        // Names that are not valid UTF-8 are left alone: the launcher never makes them.
        if (!is_valid_utf8(name) || !name.starts_with("launcher") || !name.ends_with("log")) continue;
        auto created = creation_time(it->path());
        if (!created) continue;
        files.push_back({it->path(), std::move(name), *created});
    }
    if (files.size() < max_files) return;
    // Oldest first; files made within one clock tick fall back to name order, which for dated
    // names is the order of their days.
    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
        if (a.created.tv_sec != b.created.tv_sec) return a.created.tv_sec < b.created.tv_sec;
        if (a.created.tv_nsec != b.created.tv_nsec) return a.created.tv_nsec < b.created.tv_nsec;
        return a.name < b.name;
    });
    std::size_t remove_count = files.size() - (max_files - 1);
    for (std::size_t i = 0; i < remove_count; ++i) {
        std::error_code rec;
        if (!std::filesystem::remove(files[i].path, rec) || rec) {
            std::fprintf(stderr, "Failed to remove old log file %s: %s\n", files[i].path.c_str(),
                         rec ? os_error_text(rec).c_str() : "already gone");
        }
    }
}

RollingFile::RollingFile(std::filesystem::path folder, std::filesystem::path path, int fd,
                         system_clock::time_point next_rotation)
    : folder_(std::move(folder)), path_(std::move(path)), fd_(fd), next_rotation_(next_rotation) {}

RollingFile::~RollingFile() = default;

Result<std::unique_ptr<RollingFile>, std::string> RollingFile::open(std::filesystem::path folder,
                                                                    system_clock::time_point now) {
    prune_log_files(folder, kMaxLogFiles);
    auto path = folder / log_file_name(now);
    auto fd = open_append(folder, path);
    if (!fd) return Err(std::move(fd).error());
    return std::unique_ptr<RollingFile>(
        new RollingFile(std::move(folder), std::move(path), *fd, start_of_next_day(now)));
}

void RollingFile::write(std::string_view line, system_clock::time_point now) {
    if (now >= next_rotation_) {
        next_rotation_ = start_of_next_day(now);
        prune_log_files(folder_, kMaxLogFiles);
        auto path = folder_ / log_file_name(now);
        auto fd = open_append(folder_, path);
        if (fd) {
            fd_.reset(*fd);
            path_ = std::move(path);
        } else {
            // Keep writing to the old day's file rather than losing lines.
            std::fprintf(stderr, "Couldn't create writer for logs: %s\n", fd.error().c_str());
        }
    }
    (void)write_all(fd_.get(), line.data(), line.size());
}

}  // namespace brisvale::log
