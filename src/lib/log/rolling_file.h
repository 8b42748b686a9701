#pragma once
// The daily log file: launcher.YYYY-MM-DD.log by UTC date in the log folder, opened for appending,
// switched to the next day's file on the first write at or after 00:00 UTC. Before the first file
// is opened and at every switch, old files are pruned so that at most seven remain.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "lib/files/unique_fd.h"
#include "lib/result.h"

namespace brisvale::log {

inline constexpr std::size_t kMaxLogFiles = 7;

// "launcher.2026-12-17.log" for any moment of that UTC day.
std::string log_file_name(std::chrono::system_clock::time_point t);

// Deletes the oldest files (by creation time) whose names begin with "launcher" and end with
// "log" until max_files - 1 remain, leaving room for the file about to be opened. Folders, links
// and other names are never touched. Problems go to the standard error stream only.
void prune_log_files(const std::filesystem::path& folder, std::size_t max_files = kMaxLogFiles);

class RollingFile {
public:
    // Prunes, then opens (creating) today's file; on failure the cause, e.g.
    // "failed to create initial log file: Not a directory (os error 20)".
    static Result<std::unique_ptr<RollingFile>, std::string> open(std::filesystem::path folder,
                                                                  std::chrono::system_clock::time_point now);
    ~RollingFile();
    RollingFile(const RollingFile&) = delete;
    RollingFile& operator=(const RollingFile&) = delete;

    // Writes one line, first switching files when `now` has reached the next UTC day. A failed
    // write is not reported.
    void write(std::string_view line, std::chrono::system_clock::time_point now);

    const std::filesystem::path& current_path() const { return path_; }

private:
    RollingFile(std::filesystem::path folder, std::filesystem::path path, int fd,
                std::chrono::system_clock::time_point next_rotation);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    UniqueFd fd_;
    std::chrono::system_clock::time_point next_rotation_;
};

}  // namespace brisvale::log
