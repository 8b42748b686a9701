/*
 * Opens the day's log file and builds a Pipeline whose sink writes to it; a failed open returns
 * before any thread starts.
 */
#include "lib/log/file_pipeline.h"

#include "lib/log/rolling_file.h"

namespace brisvale::log {

Result<std::unique_ptr<Pipeline>, std::string> make_file_pipeline(const std::filesystem::path& folder, Filter filter,
                                                                  Clock clock) {
    auto file = RollingFile::open(folder, clock());
    if (!file) return Err(std::move(file).error());
    // Only the writer thread touches the file from here on.
    std::shared_ptr<RollingFile> shared_file(std::move(file).value());
    // The clock is read again at writing, so the day switch follows that moment, not the line's
    // stamp.
    auto sink = [shared_file, clock](const std::string& line) { shared_file->write(line, clock()); };
    return std::make_unique<Pipeline>(std::move(filter), std::move(clock), std::move(sink));
}

}  // namespace brisvale::log
