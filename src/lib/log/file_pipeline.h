#pragma once
// A pipeline that writes into the daily files of one folder, with the clock it is given for both
// the time stamps and the switch at midnight. init_logging builds the process-wide one with the
// system clock; tests build their own with a fake clock.
#include <filesystem>
#include <memory>
#include <string>

#include "lib/log/pipeline.h"
#include "lib/result.h"

namespace brisvale::log {

// Prunes and opens today's file; the error is the cause of a failed open. Throws
// std::system_error when the writer thread cannot be started.
Result<std::unique_ptr<Pipeline>, std::string> make_file_pipeline(const std::filesystem::path& folder, Filter filter,
                                                                  Clock clock);

}  // namespace brisvale::log
