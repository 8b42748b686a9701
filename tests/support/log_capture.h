#pragma once
// The launcher's own log, started once per test process in a folder of its own, read back line
// by line without the time stamp.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/log/log.h"

namespace brisvale::testing_log {

class LogFolder {
public:
    static LogFolder& get() {
        static LogFolder folder;
        return folder;
    }

    // Every line written so far that contains `needle`, each without its time stamp and the blank
    // after it (so it begins with the five-character level).
    std::vector<std::string> lines_containing(std::string_view needle) const {
        log::wait_until_written();
        std::vector<std::string> found;
        for (const auto& file : std::filesystem::directory_iterator(base_ / "Brisvale" / "logs")) {
            std::ifstream in(file.path());
            std::string line;
            while (std::getline(in, line)) {
                if (line.find(needle) == std::string::npos) continue;
                auto blank = line.find(' ');
                found.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
            }
        }
        return found;
    }

private:
    LogFolder() : base_(std::filesystem::temp_directory_path() / ("brisvale-log-test-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(base_);
        ::setenv("APPDATA", base_.c_str(), 1);
        ::unsetenv("BRISVALE_LOG");
        log::init_logging();
    }
    ~LogFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }

    std::filesystem::path base_;
};

}  // namespace brisvale::testing_log
